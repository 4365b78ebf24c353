#!/usr/bin/env python3
"""Writes the seed corpus of server_file_fuzz: small server files in the byte layout the
reader accepts, including forms our writer never makes (wide texts, the 32-bit length).

    python3 fuzz/make_server_file_corpus.py   # rewrites fuzz/corpus/server_file/
"""
import pathlib
import struct

FOLDER, FOLDER_LINK, FILE_LINK, FILE = 1, 2, 3, 4
DATE = 1_700_000_000


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def text(value, form="auto"):
    data = value.encode("utf-8") if isinstance(value, str) else value
    n = len(data)
    if form == "auto":
        form = "u8" if n < 0xFF else "u16" if n < 0xFFFE else "u32"
    if form == "u8":
        return bytes([n]) + data
    if form == "u16":
        return b"\xff" + struct.pack("<H", n) + data
    return b"\xff\xff\xff" + u32(n) + data


def wide(units):
    """A UTF-16 text: the 0xFF 0xFFFE marker, a narrow length, then little-endian units."""
    return b"\xff\xfe\xff" + bytes([len(units)]) + b"".join(struct.pack("<H", u) for u in units)


def folder(name, folders=(), files=(), date=DATE, description="", name_bytes=None):
    return u32(FOLDER) + (name_bytes or text(name)) + body(folders, files, date, description)


def body(folders=(), files=(), date=DATE, description=""):
    out = u32(date) + text(description) + u32(len(folders)) + b"".join(folders)
    return out + u32(len(files)) + b"".join(files)


def folder_link(name, target, date=DATE, description=""):
    return u32(FOLDER_LINK) + text(name) + u32(date) + text(description) + text(target)


def file(name, size=0, local_path="", local_time=1, date=DATE, description="", name_bytes=None):
    out = u32(FILE) + (name_bytes or text(name)) + u32(date) + text(description)
    return out + text(local_path) + u32(local_time) + u32(size)


def file_link(name, target, date=DATE, description=""):
    return u32(FILE_LINK) + text(name) + u32(date) + text(description) + text(target)


def server(root, address="ftp.example.org", user="anonymous", port=21, download="",
           refresh_days=0, transfer_type=2, confirm=0, statistics=()):
    out = text(address) + text(user) + text("") + u32(port) + text(download)
    out += u32(refresh_days) + u32(transfer_type) + u32(confirm) + u32(len(statistics))
    out += b"".join(u32(opened) + u32(size) + u32(seconds) for opened, size, seconds in statistics)
    return out + root


def u64(value):
    return struct.pack("<Q", value & 0xFFFFFFFFFFFFFFFF)


SIZES_MARKER = b"\xffOstrello FTP sizes\xff"


def sizes_trailer(pairs):
    """The exact sizes of files of 4 GiB or more, after the server object: path, u64 size."""
    return SIZES_MARKER + u32(len(pairs)) + b"".join(text(path) + u64(size) for path, size in pairs)


def nested(depth):
    """Folders `depth` levels deep, one file in each."""
    inner = [nested(depth - 1)] if depth > 1 else []
    return folder(f"l{depth}", folders=inner, files=[file(f"f{depth}", depth)])


SEEDS = {
    "empty": server(body()),
    "small_tree": server(
        body(
            folders=[
                folder("pub", folders=[folder("linux", files=[file("README", 1200)])],
                       files=[file("ls-lR.gz", 4_000_000, "/home/me/ls-lR.gz", DATE + 60),
                              file("readme", 80), file("INDEX", 300, description="the index")]),
                folder_link("mirror", "/pub/linux/"),
                folder("incoming", date=1),
            ],
            files=[file("welcome.msg", 512), file_link("latest", "pub/linux/README")],
        ),
        download="/home/me/Downloads", refresh_days=7, transfer_type=1, confirm=1,
        statistics=[(DATE, 1_000_000, 12), (DATE - 86400, 42, 1)],
    ),
    "link_loops": server(
        body(
            folders=[
                folder_link("self", "/self/"),
                folder_link("a", "/b/x/"),
                folder_link("b", "/a/x/"),
                folder("up", folders=[folder_link("back", "../../up/back/"),
                                      folder_link("root", "/")]),
                folder_link("dots", "/./up/../up/./"),
            ],
            files=[file_link("me", "me"), file_link("ping", "pong"), file_link("pong", "ping"),
                   file_link("deep", "/a/x/y/z"), file_link("empty", "")],
        )
    ),
    "texts": server(
        body(
            folders=[folder("", name_bytes=wide([0x0050, 0x00FC, 0xD83D, 0xDE00, 0xDC00, 0xD800]),
                            files=[file("x" * 300, description="y" * 300)])],
            files=[file("long-form", name_bytes=text(b"n" * 4, form="u32")),
                   file("mid-form", name_bytes=text(b"m" * 3, form="u16")),
                   file("Tab\tand\\newline\n", 1, local_path="C:\\tmp\\a b"),
                   file("CASE", 1), file("case", 2), file("Case", 3)],
        ),
        address="", user="",
    ),
    "old_dates": server(
        body(date=0, folders=[folder("d", date=43200, files=[file("f", date=43201)])],
             files=[file("zero", date=0, local_time=0)])
    ),
    "nested": server(body(folders=[nested(40)])),
    "big_sizes": server(
        body(folders=[folder("pub", files=[file("dvd.iso", 0xFFFFFFFF), file("all-ones", 0xFFFFFFFF)])],
             files=[file("huge", 0xFFFFFFFF), file_link("dvd", "pub/dvd.iso")])
    ) + sizes_trailer([("/pub/dvd.iso", 5 << 30), ("/huge", (1 << 63) - 1), ("/nowhere", 6 << 30),
                       ("/pub/all-ones", 12)]),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus" / "server_file"
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.server"):
        old.unlink()
    for name, data in SEEDS.items():
        (out / f"{name}.server").write_bytes(data)


if __name__ == "__main__":
    main()
