# One line per fuzzer: its entry file and the project sources it needs.
quorix_add_fuzzer(fuzz_passive_reply SOURCES tests/fuzz/fuzz_passive_reply.cpp relay/sessions/passive_reply.cpp)
quorix_add_fuzzer(fuzz_stream_request SOURCES tests/fuzz/fuzz_stream_request.cpp relay/sessions/stream_request.cpp)
quorix_add_fuzzer(fuzz_pac_comments SOURCES tests/fuzz/fuzz_pac_comments.cpp relay/discovery/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_functions SOURCES tests/fuzz/fuzz_pac_functions.cpp relay/discovery/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_answer SOURCES tests/fuzz/fuzz_pac_answer.cpp relay/discovery/pac_answer.cpp)
quorix_add_fuzzer(fuzz_listing_line QT
  SOURCES tests/fuzz/fuzz_listing_line.cpp client/core/listing/ftp_parse.cpp client/core/util/clock.cpp
          client/core/util/date_time.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_listing_stream QT
  SOURCES tests/fuzz/fuzz_listing_stream.cpp client/core/listing/folder_listing.cpp
          client/core/listing/file_found_data.cpp client/core/listing/ftp_parse.cpp client/core/util/tables.cpp
          client/core/util/key_table.cpp client/core/util/log.cpp client/core/util/message_box.cpp client/core/util/prompts.cpp
          client/core/util/process_services.cpp relay/sessions/relay_record.cpp client/core/util/config.cpp
          client/core/util/config_overrides.cpp client/core/util/text_format.cpp
          client/core/util/text_utils.cpp client/core/util/clock.cpp client/core/util/date_time.cpp
  INCLUDES client
  DEFINES QUORIX_VERSION="0.1.0")
quorix_add_fuzzer(fuzz_key_table QT SOURCES tests/fuzz/fuzz_key_table.cpp client/core/util/key_table.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_config_override QT
  SOURCES tests/fuzz/fuzz_config_override.cpp client/core/util/config_overrides.cpp client/core/util/key_table.cpp
          client/core/util/log.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_ini_section QT SOURCES tests/fuzz/fuzz_ini_section.cpp client/core/util/ini_section.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_portal_request
  SOURCES tests/fuzz/fuzz_portal_request.cpp devserver/http_text.cpp relay/link/hex_text.cpp
  INCLUDES devserver)
quorix_add_fuzzer(fuzz_tag_reply QT SOURCES tests/fuzz/fuzz_tag_reply.cpp client/core/player/playlist_item.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_search_results QT
  SOURCES tests/fuzz/fuzz_search_results.cpp client/core/search/search_result.cpp client/core/util/log.cpp
          client/core/util/date_time.cpp
  INCLUDES client)
quorix_add_fuzzer(fuzz_clipboard_lines QT
  SOURCES tests/fuzz/fuzz_clipboard_lines.cpp client/core/files/clipboard_lines.cpp client/core/util/tables.cpp
          client/core/util/key_table.cpp client/core/util/log.cpp client/core/util/message_box.cpp client/core/util/prompts.cpp
          client/core/util/process_services.cpp relay/sessions/relay_record.cpp client/core/util/config.cpp
          client/core/util/config_overrides.cpp client/core/util/text_format.cpp
          client/core/util/text_utils.cpp client/core/util/clock.cpp client/core/util/date_time.cpp
  INCLUDES client
  DEFINES QUORIX_VERSION="0.1.0")
