# Delay-load import libraries for the system DLLs that are not KnownDLLs. Windows looks for
# such a DLL in the program's own folder first, where a player's Downloads folder may hold
# anything; linking them through these libraries keeps them out of the import table, so the
# loader never searches for them at start-up. The program loads each one by its full system
# path before its first call (core/system_dlls.h), and the delay-load helper then finds the
# module already loaded. A function missing from a .def file fails the link instead of
# falling back to a static import.
set(VELNARI_DELAY_LOAD_LIBS)
set(VELNARI_DELAY_LOAD_DEFS)  # this architecture's .def files
# The program binds every function of such a DLL as soon as it has loaded it (loadSystemDll),
# which needs each library's delay-load descriptor. dlltool names that descriptor after the
# library's file name as given on its command line, so the libraries are made from inside their
# folder: __DELAY_IMPORT_DESCRIPTOR_lib<name>_delay_a, whatever the build tree's path. The
# generated table pairs each DLL's name with its descriptor; a renamed library fails the link.
set(delay_table_declarations "")
set(delay_table_entries "")
file(GLOB delay_defs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay_load/*.def)
foreach(def IN LISTS delay_defs)
  get_filename_component(name ${def} NAME_WE)
  file(READ ${def} text)
  set(kill_at --kill-at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    # x86_64 has one calling convention and no argument-size suffix.
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(kill_at)
  endif()
  set(arch_def ${CMAKE_BINARY_DIR}/delay_load/${name}.def)
  file(CONFIGURE OUTPUT ${arch_def} CONTENT "${text}" @ONLY)
  set(lib ${CMAKE_BINARY_DIR}/delay_load/lib${name}_delay.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${arch_def} --output-delaylib lib${name}_delay.a ${kill_at}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delay_load
    DEPENDS ${arch_def}
    VERBATIM)
  if(NOT text MATCHES "\nLIBRARY \"([^\"]+)\"")
    message(FATAL_ERROR "${def} names no LIBRARY")
  endif()
  string(APPEND delay_table_declarations
    "extern \"C\" const unsigned char ${name}Descriptor[] __asm__(\"__DELAY_IMPORT_DESCRIPTOR_lib${name}_delay_a\");\n")
  string(APPEND delay_table_entries "    {\"${CMAKE_MATCH_1}\", ${name}Descriptor},\n")
  add_custom_target(${name}_delay_lib DEPENDS ${lib})
  # A header that declares a function as an import (mmsystem.h's waveOut calls) makes the code
  # refer to its __imp_ slot alone. The i686 link then drops the delay-load thunk the slot
  # starts out pointing at, leaving 0 there: the first call jumps to address 0. Asking the
  # linker for every thunk by name keeps them, for every function a .def file lists.
  set(keep_thunks)
  string(FIND "${text}" "\nEXPORTS" at)
  string(SUBSTRING "${text}" ${at} -1 exports)
  string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_]*(@[0-9]+)?" exports "${exports}")
  list(REMOVE_AT exports 0)  # the EXPORTS line itself
  foreach(export IN LISTS exports)
    string(STRIP "${export}" export)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(export "_${export}")  # i686 C symbols carry a leading underscore
    endif()
    list(APPEND keep_thunks "LINKER:-u,${export}")
  endforeach()
  add_library(${name}_delay STATIC IMPORTED)
  set_target_properties(${name}_delay PROPERTIES IMPORTED_LOCATION ${lib}
    INTERFACE_LINK_OPTIONS "${keep_thunks}")
  add_dependencies(${name}_delay ${name}_delay_lib)
  list(APPEND VELNARI_DELAY_LOAD_LIBS ${name}_delay)
  list(APPEND VELNARI_DELAY_LOAD_DEFS ${arch_def})
endforeach()

set(VELNARI_DELAY_LOAD_TABLE ${CMAKE_BINARY_DIR}/delay_load/delay_load_table.cpp)
list(LENGTH VELNARI_DELAY_LOAD_LIBS delay_table_count)
file(CONFIGURE OUTPUT ${VELNARI_DELAY_LOAD_TABLE} CONTENT
"// Made by cmake/delay_load.cmake from the .def files: each delay-loaded DLL and its descriptor.
#include \"core/delay_load_table.h\"

${delay_table_declarations}
const DelayLoadedDll delayLoadedDlls[] = {
${delay_table_entries}};
const int delayLoadedDllCount = ${delay_table_count};
" @ONLY)
