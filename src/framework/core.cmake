# lumivar_core: framework services that need only Qt Core.
add_library(lumivar_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filetype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folderitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safefile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textstream.cpp
)
target_include_directories(lumivar_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumivar_core PUBLIC Qt6::Core)
target_sources(lumivar_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/propertylist.cpp ${CMAKE_CURRENT_LIST_DIR}/propertylist.h)
