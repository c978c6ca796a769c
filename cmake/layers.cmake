# One static library per layer. A layer sees the headers of its own folders and of
# the layers it names in USES, nothing else: each library gets an include root of
# its own in the build folder holding links to its folders only, and the layers
# below are linked PRIVATE, so their include roots do not travel upwards. An
# include of a layer that a library does not name (one above it, one beside it)
# fails to compile.
#
#   laundry_layer(<target> FOLDERS <folder under src>... [USES <layer target>...]
#                 [LIBS <other libraries>...])
#
# The sources are added with target_sources afterwards. On Windows (no symbolic
# links for an ordinary user) every layer sees the whole src folder; the rule is
# enforced by the Linux builds.
function(laundry_layer target)
  cmake_parse_arguments(L "" "" "FOLDERS;USES;LIBS" ${ARGN})
  add_library(${target} STATIC)
  if(WIN32)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  else()
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(folder IN LISTS L_FOLDERS)
      if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
      endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  # Whoever includes a layer's headers names the layers those headers need too.
  target_link_libraries(${target} PRIVATE ${L_USES})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
