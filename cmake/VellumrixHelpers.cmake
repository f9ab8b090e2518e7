# One static library per component folder: the folder's .cpp files, headers beside them,
# included as "Module/Component/Name.h" from the repository root.
function(vx_component target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Every *Tests.cpp in a folder becomes its own test program linked to LIBS, so a
# component's tests build without the rest of the tree. The folder's support/*.cpp are compiled
# once, into objects its programs share (vx_test_support_target names them for other folders):
# an object library, not a static one, so a support file that only registers something at start
# is still linked in.
function(vx_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT VELLUMRIX_TESTS)
    return()
  endif()
  vx_test_pch()
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*Tests.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${folder}/support/*.cpp)
  file(GLOB support_headers CONFIGURE_DEPENDS ${folder}/support/*.h)
  set(libs ${ARG_LIBS} vx_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(support)
    vx_test_support_target(${folder} support_target)
    add_library(${support_target} OBJECT ${support} ${support_headers})
    target_include_directories(${support_target} PUBLIC ${PROJECT_SOURCE_DIR} ${folder})
    target_link_libraries(${support_target} PUBLIC ${libs})
    vx_test_build_settings(${support_target} ${support} ${support_headers})
    set(libs ${support_target})
  endif()
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${folder})
    target_link_libraries(${name} PRIVATE ${libs})
    vx_test_build_settings(${name} ${test})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# The library that holds a test folder's support/*.cpp.
function(vx_test_support_target folder out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  string(MAKE_C_IDENTIFIER "${relative}" id)
  set(${out} vx_support_${id} PARENT_SCOPE)
endfunction()

# Options for the tests' own code only, after the build's flags: the sanitizer build compiles it
# unoptimised (-O0), which builds it in half the time while the code under test stays optimised.
set(VELLUMRIX_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of test programs and their support code")

# What every test object shares: the definitions, the precompiled GoogleTest header, and moc
# only where a source declares a QObject (a moc step per program costs more than its compile).
function(vx_test_build_settings target)
  vx_test_definitions(${target})
  target_compile_options(${target} PRIVATE ${VELLUMRIX_TEST_COMPILE_OPTIONS})
  # Qt's targets add -fPIC; a header precompiled with other code-model flags would be refused.
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM vx_test_pch)
  set(moc OFF)
  foreach(source ${ARGN})
    file(STRINGS ${source} qobject REGEX "Q_OBJECT|Q_GADGET|#include \".*\\.moc\"")
    if(qobject)
      set(moc ON)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${moc})
endfunction()

function(vx_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VX_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
endfunction()

# GoogleTest's headers are most of a test file's compile time: every test program reuses
# one precompiled copy.
function(vx_test_pch)
  if(TARGET vx_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/vx_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(vx_test_pch OBJECT ${source})
  target_link_libraries(vx_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(vx_test_pch PRIVATE -fPIC ${VELLUMRIX_TEST_COMPILE_OPTIONS})
  vx_test_definitions(vx_test_pch)
  target_precompile_headers(vx_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <filesystem> <functional> <map>
    <memory> <optional> <string> <string_view> <vector>)
endfunction()

# A component folder of the Qt application: like vx_component, with moc and resources.
function(vx_qt_component target)
  vx_component(${target} ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    # moc's dependency file names only the headers it saw last time, so a header added to an
    # existing build folder would get no moc run: a changed header list forces one.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    string(SHA1 listed "${headers}")
    if(NOT listed STREQUAL "${VX_MOC_HEADERS_${target}}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
      set(VX_MOC_HEADERS_${target} "${listed}" CACHE INTERNAL "")
    endif()
  endif()
endfunction()
