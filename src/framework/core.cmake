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
if(UNIX)
  # The POSIX side of saving: shared helpers, and writing into an earlier file.
  target_sources(lumivar_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/posixfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posixfile_p.h
    ${CMAKE_CURRENT_LIST_DIR}/writeinto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/writeinto_p.h
  )
endif()

# A replaced file keeps its ACL and extended attributes, copied with libacl
# and libattr (Linux). Built without them (-DLUMIVAR_ACL=OFF), a save writes
# into any earlier file that has an ACL or an extended attribute instead of
# replacing it, so that nothing is lost either way.
if(UNIX AND NOT APPLE)
  option(LUMIVAR_ACL "Copy ACLs and extended attributes with libacl and libattr" ON)
  if(LUMIVAR_ACL)
    find_path(LUMIVAR_ACL_INCLUDE_DIR acl/libacl.h)
    find_path(LUMIVAR_ATTR_INCLUDE_DIR attr/libattr.h)
    find_library(LUMIVAR_ACL_LIBRARY acl)
    find_library(LUMIVAR_ATTR_LIBRARY attr)
    if(NOT (LUMIVAR_ACL_INCLUDE_DIR AND LUMIVAR_ATTR_INCLUDE_DIR AND LUMIVAR_ACL_LIBRARY AND LUMIVAR_ATTR_LIBRARY))
      message(FATAL_ERROR "libacl or libattr not found: install libacl1-dev and libattr1-dev, or configure with "
                          "-DLUMIVAR_ACL=OFF")
    endif()
    target_include_directories(lumivar_core PRIVATE ${LUMIVAR_ACL_INCLUDE_DIR} ${LUMIVAR_ATTR_INCLUDE_DIR})
    target_link_libraries(lumivar_core PRIVATE ${LUMIVAR_ACL_LIBRARY} ${LUMIVAR_ATTR_LIBRARY})
    target_compile_definitions(lumivar_core PRIVATE LUMIVAR_HAVE_ACL=1)
  endif()
endif()
