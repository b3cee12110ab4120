# One line per fuzzer: its entry file and the project sources it needs.
quorix_add_fuzzer(fuzz_passive_reply SOURCES tests/fuzz/fuzz_passive_reply.cpp relay/passive_reply.cpp)
quorix_add_fuzzer(fuzz_stream_request SOURCES tests/fuzz/fuzz_stream_request.cpp relay/stream_request.cpp)
quorix_add_fuzzer(fuzz_pac_comments SOURCES tests/fuzz/fuzz_pac_comments.cpp relay/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_functions SOURCES tests/fuzz/fuzz_pac_functions.cpp relay/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_answer SOURCES tests/fuzz/fuzz_pac_answer.cpp relay/pac_answer.cpp)
quorix_add_fuzzer(fuzz_listing_line QT
  SOURCES tests/fuzz/fuzz_listing_line.cpp client/session/ftp_parse.cpp client/shell/clock.cpp
          client/shell/date_time.cpp
  INCLUDES client/shell client/session)
quorix_add_fuzzer(fuzz_listing_stream QT
  SOURCES tests/fuzz/fuzz_listing_stream.cpp client/session/folder_listing.cpp
          client/session/file_found_data.cpp client/session/ftp_parse.cpp client/shell/tables.cpp
          client/shell/key_table.cpp client/shell/log.cpp client/shell/message_box.cpp client/shell/prompts.cpp
          client/shell/process_services.cpp client/shell/config.cpp client/shell/text_format.cpp
          client/shell/text_utils.cpp client/shell/clock.cpp client/shell/date_time.cpp
  INCLUDES client/shell client/session
  DEFINES QUORIX_VERSION="0.1.0")
