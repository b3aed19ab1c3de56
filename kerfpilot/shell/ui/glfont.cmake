# Outline text in the GL scenes of the editor and simulation screens.
kp_ui_library(kp_shell_glfont
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gloutlinefont.cpp
  LIBS kp_platform_gl)
