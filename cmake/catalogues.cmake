# The translations: every po/<language>.po is compiled by gettext's msgfmt and
# built into the program as data (builtin_catalogues.cpp), so a new language
# needs no change here and the Windows build reads its catalogues the same way.
#   sorvane_builtin_catalogues(<variable>): sets <variable> to the generated source.
function(sorvane_builtin_catalogues out_var)
  find_program(SORVANE_MSGFMT msgfmt DOC "gettext's msgfmt (Debian: gettext)")
  if(NOT SORVANE_MSGFMT)
    message(FATAL_ERROR "msgfmt not found: install gettext (Debian) or set SORVANE_MSGFMT")
  endif()
  file(GLOB po_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
  set(mo_files)
  foreach(po ${po_files})
    get_filename_component(language ${po} NAME_WE)
    set(mo ${CMAKE_CURRENT_BINARY_DIR}/po/${language}.mo)
    add_custom_command(
      OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/po
      COMMAND ${SORVANE_MSGFMT} --check --output-file=${mo} ${po}
      DEPENDS ${po}
      COMMENT "msgfmt ${language}.po"
      VERBATIM)
    list(APPEND mo_files ${mo})
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/builtin_catalogues.cpp)
  string(REPLACE ";" "|" mo_list "${mo_files}")
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${source} -DCATALOGUES=${mo_list} -P
            ${PROJECT_SOURCE_DIR}/cmake/embed_catalogues.cmake
    DEPENDS ${mo_files} ${PROJECT_SOURCE_DIR}/cmake/embed_catalogues.cmake
    COMMENT "Building the catalogues into the program"
    VERBATIM)
  set(${out_var} ${source} PARENT_SCOPE)
endfunction()
