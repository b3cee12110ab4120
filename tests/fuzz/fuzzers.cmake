# One line per fuzzer: its entry file and the project sources it needs.
