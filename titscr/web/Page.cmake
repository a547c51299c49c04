# The page device of a build for the browser (emcmake): the programs in WebAssembly, their screen
# drawn into a canvas with the window's font and raster, their waits given back to the browser
# (Asyncify), their folder in the browser's storage (IndexedDB).

# The glyph rows come from the console fonts the window uses, written by the native tool
# make_page_font (the window's build): a browser build reads no font file itself.
set(TITSCR_PAGE_FONT "" CACHE FILEPATH "The glyph rows make_page_font wrote (page_font.inc)")
if(NOT EXISTS "${TITSCR_PAGE_FONT}")
  message(FATAL_ERROR "TITSCR_PAGE_FONT must name the file make_page_font wrote "
                      "(scripts/web-build.sh makes it)")
endif()
configure_file("${TITSCR_PAGE_FONT}" "${CMAKE_CURRENT_BINARY_DIR}/web/page_font.inc" COPYONLY)

add_library(titscr_web OBJECT web/page_device.cpp web/page_font.cpp web/page_keys.cpp
                              web/page_layers.cpp)
target_include_directories(titscr_web PRIVATE ${TITSCR_PUBLIC} ${TITSCR_WEB_DIR} ${TITSCR_SCREEN}
                                              ${TITSCR_SYS} ${CMAKE_CURRENT_BINARY_DIR}/web)
set_property(SOURCE console/run.cpp APPEND PROPERTY INCLUDE_DIRECTORIES ${TITSCR_WEB_DIR})
set_property(SOURCE console/run.cpp APPEND PROPERTY COMPILE_DEFINITIONS TITSCR_WEB=1)
list(APPEND titscr_layers $<TARGET_OBJECTS:titscr_web>)

set_property(SOURCE disk/dos.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             TITSCR_WEB_PROGRAM_DIR="${TITSCR_WEB_PROGRAM_DIR}")

# How every program is linked for the page: one module a program, started by the page with its
# arguments once the stored folder is loaded; the waits unwind to the browser and come back.
function(titscr_web_link_options target)
  target_link_options(${target} INTERFACE
    -fexceptions
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    "-sASYNCIFY_IMPORTS=['titscr_page_sleep']"
    -sMODULARIZE=1
    -sEXPORT_NAME=TitscrProgram
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=16777216
    -sEXIT_RUNTIME=1
    -sINVOKE_RUN=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','ENV']")
endfunction()
