# Resources that go with the Lumivar executable.
#
#   lumivar_add_platform_resources(<target>)
#
# On Windows the target gets resources/lumivar.rc (version block, manifest,
# icon) and becomes a GUI-subsystem executable. Everywhere the two pictures
# that the program loads by name at run time are copied into a "resources"
# folder beside the built executable, and the install rules put the
# executable, the pictures, and on Linux the desktop entry and its icon, in
# place:
#
#   <prefix>/bin/Lumivar (Lumivar.exe)
#   <prefix>/share/lumivar/Lumivar64.png, Lumivar512.png
#   <prefix>/share/applications/lumivar.desktop            (Linux)
#   <prefix>/share/icons/hicolor/256x256/apps/lumivar.png  (Linux)
#
# The program finds its pictures relative to its own executable, never by a
# path of the build machine: "resources" beside it, then
# LUMIVAR_PICTURES_FROM_BINDIR ("../share/lumivar" with the default
# directories).
#
#   lumivar_copy_pictures(<target>)
#
# Copies the pictures into a "resources" folder beside <target>'s file, for a
# test executable that uses the program's own lookup.

include(GNUInstallDirs)

set(LUMIVAR_RESOURCES_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources")
cmake_path(NORMAL_PATH LUMIVAR_RESOURCES_SOURCE_DIR)
set(LUMIVAR_PICTURES "${LUMIVAR_RESOURCES_SOURCE_DIR}/Lumivar64.png" "${LUMIVAR_RESOURCES_SOURCE_DIR}/Lumivar512.png")

# Where the pictures are installed, and the same folder seen from the folder of
# the installed executable.
set(LUMIVAR_PICTURES_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/lumivar")
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_FULL_BINDIR}"
           OUTPUT_VARIABLE LUMIVAR_PICTURES_FROM_BINDIR)
cmake_path(APPEND LUMIVAR_PICTURES_FROM_BINDIR "lumivar")
if(IS_ABSOLUTE "${LUMIVAR_PICTURES_FROM_BINDIR}")
  message(FATAL_ERROR "the pictures' folder must be reachable from the program's folder by a relative path")
endif()

function(lumivar_copy_pictures target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/resources"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LUMIVAR_PICTURES} "$<TARGET_FILE_DIR:${target}>/resources"
    COMMENT "Copying the pictures beside ${target}"
    VERBATIM)
endfunction()

function(lumivar_add_platform_resources target)
  set(res_dir "${LUMIVAR_RESOURCES_SOURCE_DIR}")

  if(WIN32)
    target_sources(${target} PRIVATE "${res_dir}/lumivar.rc")
    # The script pulls these in; rebuild it when they change.
    set_property(SOURCE "${res_dir}/lumivar.rc" APPEND PROPERTY OBJECT_DEPENDS
                 "${res_dir}/lumivar.manifest" "${res_dir}/lumivar.ico")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()

  # The built program finds its pictures in "resources" beside it.
  lumivar_copy_pictures(${target})

  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${LUMIVAR_PICTURES} DESTINATION "${LUMIVAR_PICTURES_INSTALL_DIR}")

  if(UNIX AND NOT APPLE)
    install(FILES "${res_dir}/lumivar.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${res_dir}/lumivar-256.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
            RENAME lumivar.png)
  endif()
endfunction()
