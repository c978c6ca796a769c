# cmake -DMODULE=<cmake/support_numbers.cmake> -P check_support_numbers.cmake
# The configure-time rule on the support numbers, case by case: each case runs
# the rule in a cmake of its own and compares whether it refused.
if(DEFINED CASE)
  include(${MODULE})
  laundry_check_support_numbers("${WHATSAPP}" "${PHONE}" "${DEVELOPER}")
  return()
endif()

set(failures 0)
# whatsapp | phone | developer build | refused
foreach(case
    "966500000000|0500000000|OFF|1"
    "966511112222|0500000000|OFF|1"
    "966500000000|0114567890|OFF|1"
    "966511112222|0114567890|OFF|0"
    "966500000000|0500000000|ON|0")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 whatsapp)
  list(GET fields 1 phone)
  list(GET fields 2 developer)
  list(GET fields 3 refused)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCASE=1 -DMODULE=${MODULE} -DWHATSAPP=${whatsapp} -DPHONE=${phone}
            -DDEVELOPER=${developer} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  if(result EQUAL 0)
    set(got 0)
  else()
    set(got 1)
  endif()
  if(NOT got EQUAL refused OR (refused AND NOT err MATCHES "placeholders"))
    message("FAIL: ${case}: exit ${result}: ${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok: ${case}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
