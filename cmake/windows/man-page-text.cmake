# A man page as plain text with CR LF line ends, for the Windows zip:
#
#   cmake -DGROFF=groff -DPAGE=hostload.1 -DTEXT=hostload.txt -P man-page-text.cmake
#
# ASCII without the overstrikes that make bold and underlined letters on a
# terminal, and no word broken at a line's end, so that a search finds
# every word whole.
execute_process(COMMAND ${GROFF} -man -Tascii -rHY=0 -P-c -P-b -P-u ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE failed)
if(failed OR NOT problems STREQUAL "")
  message(FATAL_ERROR "${GROFF} could not render ${PAGE} (${failed}): ${problems}")
endif()
if(text MATCHES "[^\n -~]")
  message(FATAL_ERROR "${PAGE} rendered with a byte that is not printable ASCII")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
