# Small DOS programs for the tests of DOS programs in the emulator and on the
# PC from the shell's lines, assembled from the sources beside this file when
# nasm is installed; the tests that need them are skipped without it.
find_program(NASM_EXECUTABLE nasm)
if(NASM_EXECUTABLE)
  set(dos_programs_dir ${CMAKE_BINARY_DIR}/dos-programs)
  set(dos_src ${CMAKE_SOURCE_DIR}/tests/dos)
  # TAILDIR as a .COM and an .EXE; every other source as NAME.COM.
  set(dos_programs ${dos_programs_dir}/TAILDIR.COM ${dos_programs_dir}/TAILDIR.EXE)
  add_custom_command(
    OUTPUT ${dos_programs_dir}/TAILDIR.COM ${dos_programs_dir}/TAILDIR.EXE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_programs_dir}
    COMMAND ${NASM_EXECUTABLE} -f bin -o ${dos_programs_dir}/TAILDIR.COM ${dos_src}/taildir.asm
    COMMAND ${NASM_EXECUTABLE} -f bin -DEXE -o ${dos_programs_dir}/TAILDIR.EXE ${dos_src}/taildir.asm
    DEPENDS ${dos_src}/taildir.asm
    VERBATIM)
  foreach(name started tailout copyin colours)
    string(TOUPPER ${name} upper)
    add_custom_command(
      OUTPUT ${dos_programs_dir}/${upper}.COM
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_programs_dir}
      COMMAND ${NASM_EXECUTABLE} -f bin -o ${dos_programs_dir}/${upper}.COM ${dos_src}/${name}.asm
      DEPENDS ${dos_src}/${name}.asm
      VERBATIM)
    list(APPEND dos_programs ${dos_programs_dir}/${upper}.COM)
  endforeach()
  add_custom_target(dos_programs ALL DEPENDS ${dos_programs})
  if(TARGET zelm_tests)
    add_dependencies(zelm_tests dos_programs)
    target_compile_definitions(zelm_tests PRIVATE ZELM_DOS_PROGRAMS="${dos_programs_dir}")
  endif()
endif()

# The emulator the tests run, by absolute path from the usual places and never
# from the PATH, so that a program of that name first on the PATH is not taken;
# the tests that need it are skipped without it.
find_program(ZELM_TEST_DOSBOX dosbox PATHS /usr/bin /usr/games /usr/local/bin NO_DEFAULT_PATH)
if(ZELM_TEST_DOSBOX AND TARGET zelm_tests)
  target_compile_definitions(zelm_tests PRIVATE ZELM_TEST_DOSBOX="${ZELM_TEST_DOSBOX}")
endif()
