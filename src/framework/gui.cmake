# lumivar_framework: windows, controls, menus, dialogs, printing, pictures.
add_library(lumivar_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.h
  ${CMAKE_CURRENT_LIST_DIR}/control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control.h
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls.h
  ${CMAKE_CURRENT_LIST_DIR}/framework.h
  ${CMAKE_CURRENT_LIST_DIR}/guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guard.h
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.h
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.h
  ${CMAKE_CURRENT_LIST_DIR}/printing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printing.h
  ${CMAKE_CURRENT_LIST_DIR}/qtdialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qtdialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/setproperties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setproperties.h
  ${CMAKE_CURRENT_LIST_DIR}/textarea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.h
  ${CMAKE_CURRENT_LIST_DIR}/widgets_p.h
)
target_include_directories(lumivar_framework PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumivar_framework PUBLIC lumivar_core Qt6::Widgets Qt6::PrintSupport)
# Pictures are looked up beside the executable, then in the installed data
# folder, found relative to the executable (cmake/LumivarResources.cmake).
target_compile_definitions(lumivar_framework PRIVATE
  LUMIVAR_PICTURES_FROM_BINDIR="${LUMIVAR_PICTURES_FROM_BINDIR}")

# Print jobs go to the print system through libcups where it is found, so that
# a job the system refuses or loses is reported. Without it a printer's job is
# drawn on Qt's own print engine. The definition is public: tests of printing
# need to know which of the two they have.
find_package(Cups QUIET)
if(CUPS_FOUND)
  target_link_libraries(lumivar_framework PRIVATE Cups::Cups)
  target_compile_definitions(lumivar_framework PUBLIC LUMIVAR_HAVE_CUPS=1)
endif()
