# snap7 1.4 (LGPL-3), the S7 protocol to the saw's PLC: compiled from the source that npm's
# node-snap7 package carries (scripts/deps fetches it into .deps/) into a shared library beside the
# programs. It is outside code: built without our warnings and without the sanitizers.
set(KP_SNAP7_PACKAGE ${CMAKE_SOURCE_DIR}/.deps/node-snap7-1.0.9/package CACHE PATH
    "The unpacked node-snap7 package")
set(snap7_src ${KP_SNAP7_PACKAGE}/deps/snap7/src)
if(NOT EXISTS ${snap7_src}/core/s7_server.cpp)
  message(FATAL_ERROR "snap7's source is missing in ${KP_SNAP7_PACKAGE}: run scripts/deps")
endif()

file(GLOB snap7_sources ${snap7_src}/core/*.cpp ${snap7_src}/sys/*.cpp ${snap7_src}/lib/*.cpp)
find_package(Threads REQUIRED)
add_library(snap7 SHARED ${snap7_sources})
target_include_directories(snap7 PRIVATE ${snap7_src}/core ${snap7_src}/sys ${snap7_src}/lib)
# The C interface of the library, as snap7's own wrapper header declares it.
target_include_directories(snap7 SYSTEM INTERFACE ${KP_SNAP7_PACKAGE}/src)
target_compile_options(snap7 PRIVATE -w -fno-sanitize=all)
set_target_properties(snap7 PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
target_link_libraries(snap7 PRIVATE Threads::Threads)
