cmake_minimum_required (VERSION 3.22)

# Removes one name from the exports an object file asks the linker for (its .drectve section).
#   cmake -D OBJCOPY=... -D OBJECT=... -D NAME=... -P DropExport.cmake

set (section "${OBJECT}.drectve")
execute_process (COMMAND "${OBJCOPY}" "--dump-section" ".drectve=${section}" "${OBJECT}" RESULT_VARIABLE failed)

if (failed)
    message (FATAL_ERROR "cannot read the link directives of ${OBJECT}")
endif()

file (READ "${section}" directives)
string (REPLACE " -export:\"${NAME}\"" "" kept "${directives}")

if (NOT kept STREQUAL directives)
    file (WRITE "${section}" "${kept}")
    execute_process (COMMAND "${OBJCOPY}" "--update-section" ".drectve=${section}" "${OBJECT}" RESULT_VARIABLE failed)

    if (failed)
        message (FATAL_ERROR "cannot write the link directives of ${OBJECT}")
    endif()
endif()

file (REMOVE "${section}")
