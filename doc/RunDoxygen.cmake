# Runs Doxygen on FOLDER/Doxyfile and fails, printing them, when it warned:
# an undocumented public class, or a comment Doxygen could not read. A
# member without a comment of its own is no warning here: its class's
# comment and its name usually say it all.
execute_process(COMMAND ${DOXYGEN} Doxyfile WORKING_DIRECTORY ${FOLDER}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "doxygen failed (${status})")
endif()
file(READ ${FOLDER}/warnings.txt warnings)
string(REGEX REPLACE "[^\n]*: warning: Member [^\n]* is not documented[.]\n" "" warnings
       "${warnings}")
string(STRIP "${warnings}" warnings)
if(NOT warnings STREQUAL "")
    file(REMOVE ${FOLDER}/html/index.html)
    message(FATAL_ERROR "Doxygen warnings:\n${warnings}")
endif()
