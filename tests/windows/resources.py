#!/usr/bin/env python3
"""Reads a Windows program's resources back from its file, as Explorer does: the icon (group
and images, put together as an icon file) and the version information. resources_test.sh
checks them.

Usage: resources.py EXE ico OUT      writes the program's first icon as an icon file
       resources.py EXE version      prints the fixed version and the strings, one a line
       resources.py ICO pixels SIZE  prints the SIZE-pixel bitmap image's RGBA rows in hex
       resources.py PNG png          prints an 8-bit RGBA PNG's rows the same way
"""
import struct
import sys
import zlib

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def resources(data):
    """{(type, id): bytes} of the first language of each resource."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional
    for i in range(sections):
        _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= rva < vaddr + max(vsize, rawsize):
            base, delta = rawptr + rva - vaddr, vaddr - rawptr
            break
    else:
        sys.exit("no resource section")

    def entries(offset):
        names, ids = struct.unpack_from("<12xHH", data, base + offset)
        for k in range(names + ids):
            key, value = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield key, value

    found = {}
    for kind, to_names in entries(0):
        for ident, to_langs in entries(to_names & 0x7FFFFFFF):
            _, leaf = next(entries(to_langs & 0x7FFFFFFF))
            addr, size = struct.unpack_from("<II", data, base + leaf)
            found[(kind, ident)] = data[addr - delta:addr - delta + size]
    return found


def icon_file(res):
    group = min(k for k in res if k[0] == RT_GROUP_ICON)
    g = res[group]
    _, kind, count = struct.unpack_from("<HHH", g, 0)
    out = struct.pack("<HHH", 0, kind, count)
    images = []
    offset = 6 + 16 * count
    for i in range(count):
        w, h, colours, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", g, 6 + 14 * i)
        image = res[(RT_ICON, ident)]
        out += struct.pack("<BBBBHHII", w, h, colours, 0, planes, bits, len(image), offset)
        offset += len(image)
        images.append(image)
    return out + b"".join(images)


def version(res):
    v = res[(RT_VERSION, 1)]
    at = v.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", v, at + 8)
    lines = ["FILEVERSION %d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)]
    ms, ls = struct.unpack_from("<II", v, at + 16)
    lines.append("PRODUCTVERSION %d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
    # Each String is its length, its value's length (in characters), its type, then its key and
    # its value, each ended with a NUL and aligned to 4 bytes.
    strings = v.find("StringFileInfo".encode("utf-16-le"))
    table = v.find("040904".encode("utf-16-le"), strings)
    at = (table + 18 + 3) & ~3
    end = at - 24 + struct.unpack_from("<H", v, at - 24)[0]  # the table's own length
    while at + 6 < min(end, len(v)):
        length, value_length, _ = struct.unpack_from("<HHH", v, at)
        if length == 0:
            break
        text = v[at + 6:at + length].decode("utf-16-le")
        key, _, rest = text.partition("\0")
        value = rest.lstrip("\0")[:max(value_length - 1, 0)]
        lines.append("%s=%s" % (key, value))
        at = (at + length + 3) & ~3
    return lines


def pixels(ico, size):
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    for i in range(count):
        w, h, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        if (w or 256) != size:
            continue
        image = ico[offset:offset + length]
        header, width, height, planes, depth = struct.unpack_from("<IiiHH", image, 0)
        if image[:8] == b"\x89PNG\r\n\x1a\n" or header != 40 or depth != 32 or height != 2 * width:
            sys.exit("the %d-pixel image is no 32-bit bitmap" % size)
        rows = []
        mask_row = (width + 31) // 32 * 4
        mask = header + width * width * 4
        for y in range(width):  # bottom up
            src = header + (width - 1 - y) * width * 4
            m = mask + (width - 1 - y) * mask_row
            row = ""
            for x in range(width):
                b, g, r, a = image[src + 4 * x:src + 4 * x + 4]
                clear = image[m + x // 8] >> (7 - x % 8) & 1
                row += "%02x%02x%02x%02x" % (r, g, b, 0 if clear else a)
            rows.append(row)
        return rows
    sys.exit("no %d-pixel image" % size)


def png_rows(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                sys.exit("not an 8-bit RGBA PNG")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = prior[x], prior[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line.hex())
        prior = line
    return rows


def main():
    path, what = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    if what == "ico":
        open(sys.argv[3], "wb").write(icon_file(resources(data)))
    elif what == "version":
        print("\n".join(version(resources(data))))
    elif what == "png":
        print("\n".join(png_rows(data)))
    elif what == "pixels":
        print("\n".join(pixels(data, int(sys.argv[3]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
