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
# USES names the layers a layer calls directly; the layers those use come with
# them (a layer that uses the domain sees what the domain's headers include).
#
# The sources are added with target_sources afterwards. On Windows (no symbolic
# links for an ordinary user) every layer sees the whole src folder; the rule is
# enforced by the Linux builds.
function(laundry_layer target)
  cmake_parse_arguments(L "" "" "FOLDERS;USES;LIBS" ${ARGN})
  add_library(${target} STATIC)
  set(uses ${L_USES})
  foreach(used IN LISTS L_USES)
    get_target_property(below ${used} LAUNDRY_USES)
    if(below)
      list(APPEND uses ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES uses)
  set_target_properties(${target} PROPERTIES LAUNDRY_USES "${uses}")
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
  target_link_libraries(${target} PRIVATE ${uses})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()
