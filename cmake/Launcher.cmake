# The launcher, bin/orfelik: a shell script that prepares the home folder and
# starts the real program there (scripts/orfelik.in says how).
#
# orfelik_launcher(<output> <program> <data>) writes it to <output>. <program>
# is the real binary and <data> the folder with Nado.wav and demo/; each is
# absolute or relative to the folder of <output>. <program> may be a generator
# expression such as $<TARGET_FILE:orfelik>.
#
# In script mode it writes one launcher at once, which the tests use:
#   cmake -DOUTPUT=<file> -DPROGRAM=<binary> -DDATA=<folder> -P cmake/Launcher.cmake
set(ORFELIK_LAUNCHER_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../scripts/orfelik.in)

function(orfelik_launcher output program data)
    set(LAUNCHER_PROGRAM "${program}")
    set(LAUNCHER_DATA "${data}")
    set(permissions FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    if(CMAKE_SCRIPT_MODE_FILE)
        configure_file(${ORFELIK_LAUNCHER_TEMPLATE} ${output} @ONLY ${permissions})
    else()
        # configure_file fills in the paths, file(GENERATE) the generator expressions.
        string(MAKE_C_IDENTIFIER "${output}" name)
        set(configured ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.configured)
        configure_file(${ORFELIK_LAUNCHER_TEMPLATE} ${configured} @ONLY)
        file(GENERATE OUTPUT ${output} INPUT ${configured} ${permissions})
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(variable OUTPUT PROGRAM DATA)
        if(NOT DEFINED ${variable})
            message(FATAL_ERROR "Launcher.cmake: -D${variable}= is missing")
        endif()
    endforeach()
    orfelik_launcher(${OUTPUT} ${PROGRAM} ${DATA})
endif()
