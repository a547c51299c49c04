# Where each program, its data and its manual go, and the copies the build tree keeps so that a
# program run from there finds its data as an installed one does.

# The folder `dir` (relative to the prefix or absolute) as an absolute path under `prefix`.
function(titscr_full_path out prefix dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Installs the program `name` into `BINDIR` and its `DATA` files into `DATADIR`, copies the data
# into the build tree at the same place relative to the program, installs its manual `MANUAL`
# (a .in file configured at install time) and its AppStream `METAINFO` (a .in file). With the
# window and its icons built, it installs the `DESKTOP` entry too (a .in file configured at install
# time with the program's full path and its data folder's) and the metainfo names the program a
# desktop application.
# Sets `<VAR>` to the way from the program's folder to its data folder, which the program is
# compiled with.
function(titscr_install_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BINDIR;DATADIR;MANUAL;SECTION;METAINFO;DESKTOP;FROM_BIN_VAR"
                        "DATA")
  titscr_full_path(full_bin "${CMAKE_INSTALL_PREFIX}" "${arg_BINDIR}")
  titscr_full_path(full_data "${CMAKE_INSTALL_PREFIX}" "${arg_DATADIR}")
  file(RELATIVE_PATH from_bin "${full_bin}" "${full_data}")
  set(${arg_FROM_BIN_VAR} "${from_bin}" PARENT_SCOPE)

  # Every program lies one level below the top of the build tree, so the copy of its data goes to
  # the same place relative to that level.
  get_filename_component(build_data "${PROJECT_BINARY_DIR}/bin/${from_bin}" ABSOLUTE)
  string(FIND "${build_data}/" "${PROJECT_BINARY_DIR}/" inside)
  if(inside EQUAL 0)
    # As configured files, so that a changed file is copied again at the next build.
    foreach(file ${arg_DATA})
      get_filename_component(base "${file}" NAME)
      configure_file("${file}" "${build_data}/${base}" COPYONLY)
    endforeach()
  else()
    message(STATUS "${name}: the data folder lies outside the build tree from the program's "
                   "folder: run from the build tree it finds no shipped data")
  endif()

  if(EMSCRIPTEN)
    # The page's program carries its data inside, where its own folder leads to it.
    get_filename_component(web_data "${TITSCR_WEB_PROGRAM_DIR}/${from_bin}" ABSOLUTE)
    foreach(file ${arg_DATA})
      get_filename_component(base "${file}" NAME)
      target_link_options(${name} PRIVATE "SHELL:--embed-file ${file}@${web_data}/${base}")
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${file}")
    endforeach()
  endif()

  install(TARGETS ${name} RUNTIME DESTINATION "${arg_BINDIR}")
  install(FILES ${arg_DATA} DESTINATION "${arg_DATADIR}")

  # The build tree's manual names the data folder under the configured prefix; the installed one
  # is made again at install time, when the prefix (`cmake --install --prefix`) is known.
  get_filename_component(manual "${arg_MANUAL}" NAME_WLE)
  set(PROJECT_VERSION "${PROJECT_VERSION}")
  set(TITSCR_MANUAL_DATADIR "${full_data}")
  configure_file("${arg_MANUAL}" "${CMAKE_CURRENT_BINARY_DIR}/${manual}" @ONLY)
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/installed/${manual}")
  set(mandir "${CMAKE_INSTALL_MANDIR}/man${arg_SECTION}")
  install(CODE "
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(TITSCR_MANUAL_DATE \"${TITSCR_MANUAL_DATE}\")
    if(IS_ABSOLUTE \"${arg_DATADIR}\")
      set(TITSCR_MANUAL_DATADIR \"${arg_DATADIR}\")
    else()
      set(TITSCR_MANUAL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${arg_DATADIR}\")
    endif()
    configure_file(\"${arg_MANUAL}\" \"${stage}\" @ONLY)
    if(IS_ABSOLUTE \"${mandir}\")
      set(destination \"${mandir}\")
    else()
      set(destination \"\${CMAKE_INSTALL_PREFIX}/${mandir}\")
    endif()
    file(INSTALL DESTINATION \"\${destination}\" TYPE FILE FILES \"${stage}\")
  ")

  # On a desktop the program is an application of its own, started from the menu into its
  # window; without the window it is a command for the terminal.
  set(TITSCR_METAINFO_TYPE console-application)
  set(TITSCR_METAINFO_DESKTOP "")
  if(arg_DESKTOP AND TARGET titscr_window AND TARGET icons)
    get_filename_component(desktop "${arg_DESKTOP}" NAME_WLE)
    set(TITSCR_METAINFO_TYPE desktop-application)
    set(TITSCR_METAINFO_DESKTOP
        "\n  <launchable type=\"desktop-id\">${desktop}</launchable>\n  <icon type=\"stock\">${name}</icon>")
    # The build tree's copy names the program and its data where the build put them, for the
    # checks.
    set(TITSCR_DESKTOP_EXEC "$<TARGET_FILE:${name}>")
    set(TITSCR_DESKTOP_DATADIR "${build_data}")
    configure_file("${arg_DESKTOP}" "${CMAKE_CURRENT_BINARY_DIR}/${desktop}.staged" @ONLY)
    file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${desktop}"
         INPUT "${CMAKE_CURRENT_BINARY_DIR}/${desktop}.staged")
    # A desktop's menu starts programs with its own search path, which need not hold the games'
    # folder: the installed entry names the program in full.
    set(stage_desktop "${CMAKE_CURRENT_BINARY_DIR}/installed/${desktop}")
    install(CODE "
      if(IS_ABSOLUTE \"${arg_BINDIR}\")
        set(TITSCR_DESKTOP_EXEC \"${arg_BINDIR}/${name}\")
      else()
        set(TITSCR_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${arg_BINDIR}/${name}\")
      endif()
      if(IS_ABSOLUTE \"${arg_DATADIR}\")
        set(TITSCR_DESKTOP_DATADIR \"${arg_DATADIR}\")
      else()
        set(TITSCR_DESKTOP_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${arg_DATADIR}\")
      endif()
      configure_file(\"${arg_DESKTOP}\" \"${stage_desktop}\" @ONLY)
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
           TYPE FILE FILES \"${stage_desktop}\")
    ")
  endif()
  get_filename_component(metainfo "${arg_METAINFO}" NAME_WLE)
  configure_file("${arg_METAINFO}" "${CMAKE_CURRENT_BINARY_DIR}/${metainfo}" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${metainfo}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endfunction()
