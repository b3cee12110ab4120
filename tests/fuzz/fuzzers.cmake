# One line per fuzzer: its entry file and the project sources it needs.
quorix_add_fuzzer(fuzz_passive_reply SOURCES tests/fuzz/fuzz_passive_reply.cpp relay/passive_reply.cpp)
quorix_add_fuzzer(fuzz_stream_request SOURCES tests/fuzz/fuzz_stream_request.cpp relay/stream_request.cpp)
quorix_add_fuzzer(fuzz_pac_comments SOURCES tests/fuzz/fuzz_pac_comments.cpp relay/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_functions SOURCES tests/fuzz/fuzz_pac_functions.cpp relay/pac_script_text.cpp)
quorix_add_fuzzer(fuzz_pac_answer SOURCES tests/fuzz/fuzz_pac_answer.cpp relay/pac_answer.cpp)
