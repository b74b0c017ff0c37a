# Run by `cmake --install` (and so by CPack): writes the files that name installed paths,
# now that the install prefix is final, and installs them.
#   in:  TSIFROKHOD_APP_ID, TSIFROKHOD_CONTACT, source_dir, work_dir, launcher, sounds,
#        applications_dir, man_dir, ru_man_dir, doc_dir
file(MAKE_DIRECTORY "${work_dir}")

# The Exec key quotes a path with blanks; the other characters it reserves have no place in
# an install path.
if(launcher MATCHES "[\"'\\$`]")
    message(FATAL_ERROR "The menu entry cannot name the launcher at ${launcher}: choose a prefix without quotes, $, ` or backslashes")
elseif(launcher MATCHES "[ \t]")
    set(TSIFROKHOD_EXEC "\"${launcher}\"")
else()
    set(TSIFROKHOD_EXEC "${launcher}")
endif()
configure_file("${source_dir}/tsifrokhod.desktop.in" "${work_dir}/${TSIFROKHOD_APP_ID}.desktop" @ONLY)
file(INSTALL "${work_dir}/${TSIFROKHOD_APP_ID}.desktop" DESTINATION "${applications_dir}")

# Debian wants the manual and the changelog compressed, without a time stamp in them.
set(LAUNCHER "${launcher}")
set(SOUNDS "${sounds}")
configure_file("${source_dir}/tsifrokhod.1" "${work_dir}/tsifrokhod.1" @ONLY)
# The Russian manual has the English one's name, in the folder man finds for `man -L ru`.
configure_file("${source_dir}/tsifrokhod.ru.1" "${work_dir}/ru/tsifrokhod.1" @ONLY)
configure_file("${source_dir}/changelog" "${work_dir}/changelog" @ONLY)
foreach(file tsifrokhod.1 ru/tsifrokhod.1 changelog)
    execute_process(COMMAND gzip -9nf "${work_dir}/${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${work_dir}/${file} failed")
    endif()
endforeach()
file(INSTALL "${work_dir}/tsifrokhod.1.gz" DESTINATION "${man_dir}")
file(INSTALL "${work_dir}/ru/tsifrokhod.1.gz" DESTINATION "${ru_man_dir}")
file(INSTALL "${work_dir}/changelog.gz" DESTINATION "${doc_dir}")
