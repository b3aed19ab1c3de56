# Helpers that keep the layering rules in one place.
#
# kp_core_library: a library that runs without a window. wxWidgets is not on its include path,
# so a wx include in core code fails to build.
function(kp_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# kp_allow_includes: the library's own folder may include project headers only from the given
# folders (paths from the source root); any other fails the build before the library compiles.
function(kp_allow_includes target)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DALLOWED=${ARGN}" "-DFILES=${files}" -DSTAMP=${stamp}
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()

# kp_ui_library: windows on wxWidgets, built with a precompiled wx header.
function(kp_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  kp_use_wx(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

function(kp_use_wx target)
  target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS} wxNO_IMPLICIT_WXSTRING_ENCODING)
  target_compile_options(${target} PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES} OpenGL::GL OpenGL::GLU)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} PRIVATE <wx/wx.h>)
  endif()
endfunction()

# Every core test program; the sanitizer run builds just these.
add_custom_target(kp_core_tests)

# kp_test: one GoogleTest program. GUI tests get the label "gui" and the wx test main; they run
# under a virtual display.
function(kp_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kp_test_support)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE kp_gui_test_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS gui)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    add_dependencies(kp_core_tests ${name})
  endif()
  # A socket nobody serves: no test reaches the machine's own printers unless it starts a
  # scheduler of its own.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KP_SOURCE_DIR=${CMAKE_SOURCE_DIR};KP_PROGRAM_DIR=${KP_PROGRAM_DIR};CUPS_SERVER=${CMAKE_BINARY_DIR}/no-cups-scheduler")
endfunction()
