"""A real SMTP server on loopback for the devserver's mail tests.

usage: smtp_sink.py PORT FOLDER
Each accepted mail becomes FOLDER/<n>.eml: an "X-Envelope-To:" line per envelope recipient,
then the message as it arrived. Prints "smtp ready" once it accepts connections, and ends by
itself after five minutes at the latest.
"""
import os
import sys
import time

from aiosmtpd.controller import Controller


class FolderHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "".join("X-Envelope-To: %s\r\n" % rcpt for rcpt in envelope.rcpt_tos)
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".part", "wb") as out:
            out.write(head.encode() + envelope.original_content)
        os.rename(path + ".part", path)
        return "250 OK"


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    controller = Controller(FolderHandler(folder), hostname="127.0.0.1", port=port)
    controller.start()
    print("smtp ready", flush=True)
    try:
        time.sleep(300)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
