# The DOS programs of the PC's test corpus: nasm sources beside this file
# (result.inc and console_hex.inc are shared by them) and C sources in c/
# built with Debian's bcc and the dev86 C library. Each becomes NAME.COM in the build tree.
find_program(NASM_EXECUTABLE nasm)
find_program(BCC_EXECUTABLE bcc)
set(ZELM_DOS_CORPUS_DIR ${CMAKE_BINARY_DIR}/dospc-corpus)
set(corpus_src ${CMAKE_SOURCE_DIR}/tests/dospc)
set(corpus_outputs)
if(NASM_EXECUTABLE)
  file(GLOB corpus_asm CONFIGURE_DEPENDS ${corpus_src}/*.asm)
  foreach(src IN LISTS corpus_asm)
    # NAME.exe.asm holds an MZ header of its own and becomes NAME.EXE.
    get_filename_component(name ${src} NAME_WE)
    string(TOUPPER ${name} upper)
    set(suffix COM)
    if(src MATCHES "\\.exe\\.asm$")
      set(suffix EXE)
    endif()
    set(out ${ZELM_DOS_CORPUS_DIR}/${upper}.${suffix})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELM_DOS_CORPUS_DIR}
      COMMAND ${NASM_EXECUTABLE} -f bin -I ${corpus_src}/ -o ${out} ${src}
      DEPENDS ${src} ${corpus_src}/result.inc ${corpus_src}/console_hex.inc VERBATIM)
    list(APPEND corpus_outputs ${out})
  endforeach()
endif()
if(NASM_EXECUTABLE)
  # The command processor's helpers: small programs its tests run.
  file(GLOB command_asm CONFIGURE_DEPENDS ${corpus_src}/command/*.asm)
  foreach(src IN LISTS command_asm)
    get_filename_component(name ${src} NAME_WE)
    string(TOUPPER ${name} upper)
    set(out ${ZELM_DOS_CORPUS_DIR}/command/${upper}.COM)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELM_DOS_CORPUS_DIR}/command
      COMMAND ${NASM_EXECUTABLE} -f bin -o ${out} ${src} DEPENDS ${src} VERBATIM)
    list(APPEND corpus_outputs ${out})
  endforeach()
endif()
if(BCC_EXECUTABLE)
  file(GLOB corpus_c CONFIGURE_DEPENDS ${corpus_src}/c/*.c)
  foreach(src IN LISTS corpus_c)
    get_filename_component(name ${src} NAME_WE)
    string(TOUPPER ${name} upper)
    set(out ${ZELM_DOS_CORPUS_DIR}/${upper}.COM)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELM_DOS_CORPUS_DIR}
      COMMAND ${BCC_EXECUTABLE} -ansi -Md -o ${out} ${src}
      DEPENDS ${src} VERBATIM)
    list(APPEND corpus_outputs ${out})
  endforeach()
endif()
if(corpus_outputs)
  add_custom_target(dos_corpus ALL DEPENDS ${corpus_outputs})
  if(TARGET dospc_tests)
    add_dependencies(dospc_tests dos_corpus)
    target_compile_definitions(dospc_tests PRIVATE
      ZELM_DOS_CORPUS="${ZELM_DOS_CORPUS_DIR}" ZELM_DOS_EXPECTED="${corpus_src}/expected")
  endif()
endif()
