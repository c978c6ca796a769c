# Checked builds.
#   LAUNDRY_SANITIZE  every target with AddressSanitizer and UndefinedBehaviorSanitizer
#                     (any undefined behaviour stops the program).
#   LAUNDRY_FUZZ      the libFuzzer targets under fuzz/ (clang only); the project's
#                     own code is built with the fuzzer's coverage so the targets
#                     see into it. Usually together with LAUNDRY_SANITIZE.
option(LAUNDRY_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LAUNDRY_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)

if(LAUNDRY_SANITIZE OR LAUNDRY_FUZZ)
  # Line numbers in the reports, without the cost of full debug information.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-gline-tables-only)
  else()
    add_compile_options(-g1)
  endif()
endif()

if(LAUNDRY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LAUNDRY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LAUNDRY_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# What the tests and fuzz targets run with in a checked build: stack traces for
# undefined behaviour, and the leak check without the libraries' own keep-alives.
set(LAUNDRY_SANITIZER_ENV "")
if(LAUNDRY_SANITIZE)
  set(LAUNDRY_SANITIZER_ENV
    "UBSAN_OPTIONS=print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endif()
