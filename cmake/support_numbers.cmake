# The provider's support lines compiled into the built-in help record. The
# defaults are placeholders: a build that ships must name the real ones, so a
# release configuration is refused while either is still a placeholder, unless
# it says it is a developer's build (LAUNDRY_DEVELOPER_BUILD, which the
# project's own scripts set).
set(LAUNDRY_SUPPORT_PLACEHOLDER_WHATSAPP "966500000000")
set(LAUNDRY_SUPPORT_PLACEHOLDER_PHONE "0500000000")

# Fails the configuration when `whatsapp` or `phone` is a placeholder in a
# build that is not a developer's.
function(laundry_check_support_numbers whatsapp phone developer)
  if(developer)
    return()
  endif()
  if(whatsapp STREQUAL LAUNDRY_SUPPORT_PLACEHOLDER_WHATSAPP OR phone STREQUAL LAUNDRY_SUPPORT_PLACEHOLDER_PHONE)
    message(FATAL_ERROR
      "The support numbers are still the placeholders: set LAUNDRY_SUPPORT_WHATSAPP and "
      "LAUNDRY_SUPPORT_PHONE for a release, or -DLAUNDRY_DEVELOPER_BUILD=ON for a build that never ships.")
  endif()
endfunction()
