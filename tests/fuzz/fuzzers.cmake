# One line per fuzzer: its entry file and the project sources it needs.
quorix_add_fuzzer(fuzz_passive_reply SOURCES tests/fuzz/fuzz_passive_reply.cpp relay/passive_reply.cpp)
quorix_add_fuzzer(fuzz_stream_request SOURCES tests/fuzz/fuzz_stream_request.cpp relay/stream_request.cpp)
