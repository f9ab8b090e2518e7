# Build settings, not user settings: addresses and names fixed when the program is built.
set(VELLUMRIX_PRODUCT_PAGE_URL "https://vellumrix.example.com/" CACHE STRING "The product's web page")
set(VELLUMRIX_SUPPORT_MAIL_URL "mailto:support@vellumrix.example.com" CACHE STRING "The support mail address")
set(VELLUMRIX_UPDATE_FEED_URL "" CACHE STRING "The update feed (https); empty: the program never checks for updates")

foreach(setting VELLUMRIX_PRODUCT_PAGE_URL VELLUMRIX_SUPPORT_MAIL_URL VELLUMRIX_UPDATE_FEED_URL)
  if("${${setting}}" MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "${setting} may hold no quote, backslash or line break")
  endif()
endforeach()
if(NOT VELLUMRIX_UPDATE_FEED_URL STREQUAL "" AND NOT VELLUMRIX_UPDATE_FEED_URL MATCHES "^https://[^/]")
  message(FATAL_ERROR "VELLUMRIX_UPDATE_FEED_URL must be an https address")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/Vellumrix/BuildSettings.h @ONLY)
add_library(vx_build_settings INTERFACE)
target_include_directories(vx_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
