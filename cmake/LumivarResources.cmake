# Resources that go with the Lumivar executable.
#
#   lumivar_add_platform_resources(<target>)
#
# On Windows the target gets resources/lumivar.rc (version block, manifest,
# icon) and becomes a GUI-subsystem executable. Everywhere the two pictures
# that the program loads by name at run time are copied into a "resources"
# folder beside the built executable, and the install rules put the
# executable, the pictures, and on Linux the desktop entry and its icon, in
# place.

include(GNUInstallDirs)

set(LUMIVAR_RESOURCES_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources")
cmake_path(NORMAL_PATH LUMIVAR_RESOURCES_SOURCE_DIR)

function(lumivar_add_platform_resources target)
  set(res_dir "${LUMIVAR_RESOURCES_SOURCE_DIR}")
  set(pictures "${res_dir}/Lumivar64.png" "${res_dir}/Lumivar512.png")

  if(WIN32)
    target_sources(${target} PRIVATE "${res_dir}/lumivar.rc")
    # The script pulls these in; rebuild it when they change.
    set_property(SOURCE "${res_dir}/lumivar.rc" APPEND PROPERTY OBJECT_DEPENDS
                 "${res_dir}/lumivar.manifest" "${res_dir}/lumivar.ico")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()

  # The program looks for its pictures in "resources" beside the executable.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/resources"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${pictures} "$<TARGET_FILE_DIR:${target}>/resources"
    COMMENT "Copying the pictures beside ${target}"
    VERBATIM)

  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Installed the same way: the "resources" folder beside the installed executable.
  install(FILES ${pictures} DESTINATION "${CMAKE_INSTALL_BINDIR}/resources")

  if(UNIX AND NOT APPLE)
    install(FILES "${res_dir}/lumivar.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${res_dir}/lumivar-256.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
            RENAME lumivar.png)
  endif()
endfunction()
