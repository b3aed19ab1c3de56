# Install step of the program folder (CMAKE_INSTALL_PREFIX) from KP_RESOURCE_DIR: the pictures
# under bmp/ belong to the programs and are replaced; every other file is a shipped default and
# is copied only where the folder has no file of that name.
file(GLOB_RECURSE resources RELATIVE ${KP_RESOURCE_DIR} ${KP_RESOURCE_DIR}/*)
foreach(resource IN LISTS resources)
  set(target ${CMAKE_INSTALL_PREFIX}/${resource})
  if(resource MATCHES "^bmp/" OR NOT EXISTS ${target})
    get_filename_component(folder ${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${KP_RESOURCE_DIR}/${resource} ${target} ONLY_IF_DIFFERENT)
    message(STATUS "Installing: ${target}")
  endif()
endforeach()
# The site's own folders, empty in a fresh program folder: plans and patterns, and the run logs.
file(MAKE_DIRECTORY ${CMAKE_INSTALL_PREFIX}/NCData ${CMAKE_INSTALL_PREFIX}/log)
