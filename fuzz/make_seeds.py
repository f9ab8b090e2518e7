#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is small and shows one layout the readers must handle; the timed runs add the
project's fixtures and the shared table corpus on top (scripts/fuzz.sh).
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
SPLIT = b"|VX-SPLIT|"


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def field(name, kind, length, decimals=0, offset=0, flags=0):
    return (name.encode("latin-1").ljust(11, b"\0")[:11] + kind.encode() + struct.pack("<I", offset)
            + bytes([length, decimals, flags]) + bytes(13))


def table(version, fields, records, language=0x03, flags=0, trailer=b"\x1a", count=None):
    descriptors = b"".join(field(*f) for f in fields)
    header_length = 32 + len(descriptors) + 1
    if version == 0x30 or version == 0x31 or version == 0x32:
        header_length += 263  # the backlink area of Visual FoxPro
    record_length = 1 + sum(f[2] for f in fields)
    head = struct.pack("<BBBBIHH", version, 124, 12, 31, len(records) if count is None else count,
                       header_length, record_length)
    head += bytes(16) + bytes([flags, language]) + bytes(2)
    body = head + descriptors + b"\r"
    body = body.ljust(header_length, b"\0")
    for r in records:
        assert len(r) == record_length, (len(r), record_length)
        body += r
    return body + trailer


def dbase7(fields, records):
    descriptors = b"".join(n.encode().ljust(32, b"\0") + k.encode() + bytes([ln, dec]) + bytes(13)
                           for n, k, ln, dec in fields)
    header_length = 68 + len(descriptors) + 1
    record_length = 1 + sum(f[2] for f in fields)
    head = struct.pack("<BBBBIHH", 0x8C, 124, 1, 2, len(records), header_length, record_length)
    head += bytes(17) + bytes([0x57]) + bytes(2) + b"\0" * 36
    return head + descriptors + b"\r" + b"".join(records) + b"\x1a"


def fpt(blocks, block_size=64):
    data = struct.pack(">I", len(blocks) + 1) + b"\0\0" + struct.pack(">H", block_size)
    data = data.ljust(block_size, b"\0")
    for kind, content in blocks:
        block = struct.pack(">II", kind, len(content)) + content
        data += block.ljust(-(-len(block) // block_size) * block_size, b"\0")
    return data


def dbt3(texts):
    data = struct.pack("<I", len(texts) + 1).ljust(512, b"\0")
    for t in texts:
        block = t + b"\x1a\x1a"
        data += block.ljust(-(-len(block) // 512) * 512, b"\0")
    return data


def dbt4(texts, block_size=64):
    data = (struct.pack("<I", len(texts) + 1) + bytes(16) + struct.pack("<H", block_size)).ljust(512, b"\0")
    data = data.ljust(-(-len(data) // block_size) * block_size, b"\0")
    starts = []
    for t in texts:
        starts.append(len(data) // block_size)
        block = b"\xff\xff\x08\x00" + struct.pack("<I", len(t) + 8) + t
        data += block.ljust(-(-len(block) // block_size) * block_size, b"\0")
    return data, starts


def smt(texts, block_size=32):
    data = struct.pack("<II", len(texts) + 1, block_size).ljust(block_size, b"\0")
    starts = []
    for t in texts:
        starts.append(len(data) // block_size)
        data += t.ljust(-(-len(t) // block_size) * block_size, b"\0")
    return data, starts


def seed(table_bytes, memo=b"", cpg=b"", options=None):
    parts = [table_bytes, memo, cpg] + ([options] if options is not None else [])
    return SPLIT.join(parts)


def tables():
    t = "DBFTableFuzzer"
    # dBase III with every plain type and a dBase III memo.
    fields = [("NAME", "C", 10), ("AMOUNT", "N", 8, 2), ("DAY", "D", 8), ("OK", "L", 1), ("NOTE", "M", 10)]
    recs = [b" " + b"Zo\xeb".ljust(10) + b"  12,50 " + b"20240229" + b"T" + b"         1",
            b"*" + b"\x00" * 10 + b"  -3.5E2" + b"20230229" + b"?" + b"         2",
            b" " + b"x" * 10 + b"N/A     " + b"        " + b"y" + b"12x       "]
    write(t, "dbase3-memo", seed(table(0x83, fields, recs), dbt3([b"first memo", b"second \xe9"]), b"1252"))
    # FoxPro with an .fpt memo, a general field and a stale record count.
    fields = [("TITLE", "C", 12), ("BODY", "M", 4), ("PIC", "G", 4), ("QTY", "F", 6, 1)]
    recs = [b" " + b"caf\x82".ljust(12) + struct.pack("<I", 1) + struct.pack("<I", 2) + b"   1.5",
            b" " + b"\xc0\xc1".ljust(12) + struct.pack("<I", 9) + struct.pack("<I", 0) + b"  1e99"]
    write(t, "foxpro-fpt", seed(table(0xF5, fields, recs, language=0x02, count=1),
                                fpt([(1, b"memo text"), (0, b"\x89PNG....")]), b"", b"\x02"))
    # Visual FoxPro: null flags, varchar with a length bit, integer, double, currency, date-time.
    fields = [("V", "V", 6, 0, 1, 2), ("Q", "Q", 4, 0, 7, 2), ("I", "I", 4, 0, 11), ("B", "B", 8, 2, 15),
              ("Y", "Y", 8, 4, 23), ("T", "T", 8, 0, 31), ("M", "M", 4, 0, 39, 2), ("_NullFlags", "0", 1, 0, 43, 5)]
    rec1 = (b" " + b"ab\0\0\0\x02" + b"\x01\x02\0\x02" + struct.pack("<i", -7) + struct.pack("<d", 2.5)
            + struct.pack("<q", 123456) + struct.pack("<iI", 2460000, 43200000) + struct.pack("<I", 1) + b"\x05")
    rec2 = (b" " + b"      " + b"    " + struct.pack("<i", 2**31 - 1) + bytes.fromhex("000000000000f87f")
            + struct.pack("<q", -2**63) + b"\0" * 8 + struct.pack("<I", 77) + b"\xff")
    write(t, "vfp-nullflags", seed(table(0x30, fields, [rec1, rec2], flags=0x02, language=0x03),
                                   fpt([(1, b"vfp memo")]), b"", b"\x02"))
    # dBase 7 with 48-byte descriptors, big-endian integers, order-preserving doubles, a dBase IV memo.
    memo, starts = dbt4([b"dbase seven memo"])
    fields = [("LONGFIELDNAME_OVER_ELEVEN", "C", 5, 0), ("I", "I", 4, 0), ("O", "O", 8, 0), ("TS", "@", 8, 0),
              ("MEMO", "M", 10, 0)]
    rec = (b" " + b"hello" + bytes.fromhex("80000001") + bytes.fromhex("bff0000000000000")
           + bytes.fromhex("42cc7f5b1a400000") + str(starts[0]).rjust(10).encode())
    write(t, "dbase7", seed(dbase7(fields, [rec]), memo, b"", b"\x01"))
    # Clipper SIX with an .smt memo and binary references.
    memo, starts = smt([b"six text", b"\x00\x01\x02"])
    fields = [("NAME", "C", 4), ("NOTE", "M", 10)]
    recs = [b" " + b"abcd" + struct.pack("<HII", 1, 8, starts[0]),
            b" " + b"efgh" + struct.pack("<HII", 2, 3, starts[1]),
            b" " + b"ijkl" + b"  " + bytes(8)]
    write(t, "clipper-smt", seed(table(0xE5, fields, recs), memo, b"", b"\x03"))
    # A .cpg naming a page, a language driver the platform lacks, a header count of 0.
    fields = [("N", "C", 3)]
    recs = [b" \xc0\xe1\xe2", b" \x80\x81\x82"]
    write(t, "cpg-1251", seed(table(0x03, fields, recs, language=0x69, count=0), b"", b"1251\n"))
    write(t, "driver-620", seed(table(0x03, fields, recs, language=0x69), b"", b"", b"\x00\x00\x04\xe4"))
    # A record length shorter than the fields, repaired from the file size.
    broken = bytearray(table(0x03, [("A", "C", 10), ("B", "C", 10)], [b" " + b"a" * 20] * 4))
    broken[10:12] = struct.pack("<H", 10)
    write(t, "record-length-repair", seed(bytes(broken)))
    # A header claiming 4 billion records, and record lengths 0 and 65,535.
    huge = bytearray(table(0x03, [("A", "C", 2)], [b" ab"]))
    huge[4:8] = b"\xff\xff\xff\xff"
    write(t, "count-4-billion", seed(bytes(huge)))
    for length in (0, 1, 65535):
        odd = bytearray(huge)
        odd[10:12] = struct.pack("<H", length)
        write(t, "record-length-%d" % length, seed(bytes(odd)))


def memos():
    t = "MemoFileFuzzer"
    write(t, "fpt", fpt([(1, b"text"), (0, b"picture"), (2, b"object")]))
    write(t, "fpt-block-size-1", fpt([(1, b"a")], block_size=1))
    write(t, "dbt3", dbt3([b"one", b"two with no end"])[:-200])
    write(t, "dbt4", dbt4([b"four", b"five"])[0])
    write(t, "smt", smt([b"six"])[0])
    write(t, "smt-block-size-1", struct.pack("<II", 2, 1) + b"abc")


def plans():
    t = "ProjectXMLReaderFuzzer"
    ns = 'xmlns="http://schemas.microsoft.com/project"'
    task = ("<Task><UID>%d</UID><ID>%d</ID><Name>T%d &amp; co</Name><OutlineLevel>%d</OutlineLevel>"
            "<Start>2024-01-0%dT08:00:00</Start><Finish>2024-01-0%dT17:00:00</Finish><Duration>PT8H0M0S</Duration>"
            "<PercentComplete>50</PercentComplete><Summary>0</Summary><Milestone>false</Milestone>"
            "<Notes><![CDATA[note]]></Notes>"
            "<PredecessorLink><PredecessorUID>%d</PredecessorUID><Type>3</Type></PredecessorLink></Task>")
    tasks = "".join(task % (i, i, i, 1 + i % 2, 1 + i, 2 + i, i - 1) for i in range(1, 4))
    plan = ('<?xml version="1.0" encoding="UTF-8"?>\n<Project %s><Name>Plan</Name><MinutesPerDay>480</MinutesPerDay>'
            "<StartDate>2024-01-01T08:00:00</StartDate><Tasks>%s</Tasks>"
            "<Resources><Resource><UID>1</UID><Name>Ann</Name></Resource></Resources>"
            "<Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>1</ResourceUID></Assignment></Assignments>"
            "</Project>\n") % (ns, tasks)
    write(t, "plan.xml", plan.encode())
    write(t, "cut-short.xml", plan.encode()[: len(plan) // 2])
    write(t, "prefixed.xml", b'<p:Project xmlns:p="x"><p:Tasks><p:Task><p:UID>1</p:UID></p:Task></p:Tasks></p:Project>')
    write(t, "entities.xml", b'<?xml version="1.0"?><!DOCTYPE Project [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
          b"<Project><Tasks><Task><UID>1</UID><Name>&b;</Name></Task></Tasks></Project>")
    write(t, "utf16.xml", ('<?xml version="1.0" encoding="UTF-16"?><Project %s><Tasks><Task><UID>7</UID>'
                           "<Name>Ünïcode</Name></Task></Tasks></Project>" % ns).encode("utf-16"))
    write(t, "not-project.xml", b"<Workbook><Tasks/></Workbook>")


def kinds():
    t = "FileKindFuzzer"
    write(t, "access", b"\x00\x01\x00\x00Standard Jet DB\x00\x01" + bytes(64) + SPLIT + b"mdb")
    write(t, "wtv", bytes.fromhex("b7d800203749da11a64e0007e95ead8d") + bytes(32) + SPLIT + b"wtv")
    write(t, "asf", bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c") + bytes(32) + SPLIT + b"dvr-ms")
    write(t, "compound", bytes.fromhex("d0cf11e0a1b11ae1") + bytes(64) + SPLIT + b"MPP")
    write(t, "mpx", b"\xef\xbb\xbfMPX,Microsoft Project,4.0" + SPLIT + b"mpx")
    write(t, "xml-utf16", b"\xff\xfe" + '<Project xmlns="http://schemas.microsoft.com/project">'.encode("utf-16-le")
          + SPLIT + b"xml")
    write(t, "write", b"\x31\xbe\x00\x00" + SPLIT + b"wri")
    write(t, "dbf-no-extension", table(0x03, [("A", "C", 2)], [b" ab"], trailer=b"") + SPLIT + b"")
    write(t, "dbf-size", table(0x03, [("A", "C", 2)], [b" ab"]) + SPLIT + b"DBF" + SPLIT + struct.pack("<q", 2**62))


def compound(entries, sector=512):
    data = bytearray(bytes.fromhex("d0cf11e0a1b11ae1") + bytes(504))
    for name, kind in entries:
        raw = name.encode("utf-16-le") + b"\0\0"
        slot = raw.ljust(64, b"\0") + struct.pack("<H", len(raw)) + bytes([kind]) + bytes(61)
        data += slot
    return bytes(data)


def mpps():
    t = "MPPVersionFuzzer"
    write(t, "mpp14", compound([("Root Entry", 5), ("   114", 1)]))
    write(t, "mpp8", compound([("Root Entry", 5), ("x", 2), ("   18", 1)]))
    write(t, "none", compound([("Root Entry", 5), ("   119", 2)]))


def guid(text):
    return bytes.fromhex(text.replace(" ", ""))


def asf_object(g, body):
    return guid(g) + struct.pack("<Q", 24 + len(body)) + body


def recordings():
    t = "RecordingInfoFuzzer"
    props = asf_object("A1 DC AB 8C 47 A9 CF 11 8E E4 00 C0 0C 20 53 65",
                       bytes(40) + struct.pack("<QQQ", 36_000_000_000, 0, 3000) + bytes(16))
    texts = ["Title", "Author", "", "A summary", ""]
    enc = [(s.encode("utf-16-le") + b"\0\0") if s else b"" for s in texts]
    content = asf_object("33 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C",
                         struct.pack("<5H", *[len(e) for e in enc]) + b"".join(enc))

    def descriptor(name, kind, value):
        n = name.encode("utf-16-le") + b"\0\0"
        return struct.pack("<H", len(n)) + n + struct.pack("<HH", kind, len(value)) + value

    ext = asf_object("40 A4 D0 D2 07 E3 D2 11 97 F0 00 A0 C9 5E A8 50",
                     struct.pack("<H", 3) + descriptor("WM/SubTitle", 0, "Episode".encode("utf-16-le") + b"\0\0")
                     + descriptor("Service/Provider", 0, "BBC".encode("utf-16-le"))
                     + descriptor("Duration", 4, struct.pack("<Q", 1)))
    crypt = asf_object("FB B3 11 22 23 BD D2 11 B4 B7 00 A0 C9 55 FC 6E", b"")
    children = props + content + ext + crypt
    header = guid("30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C") + struct.pack("<QIBB", 30 + len(children), 4, 1, 2)
    write(t, "dvr-ms", header + children)
    write(t, "size-lies", header[:16] + struct.pack("<Q", 2**64 - 1) + header[24:] + children)


def answers():
    t = "AnswerCheckFuzzer"
    q = b"customers in Berlin with more than 1000 in sales or no email"
    write(t, "good", b'{"match":"any","conditions":[{"column":"text","op":"contains","value":"Berlin"},'
          b'{"column":"number","op":"greaterThan","value":"1000"},{"column":"memo","op":"isEmpty","value":""}]}'
          + SPLIT + q)
    write(t, "between", b'{"match":"all","conditions":[{"column":"date","op":"between","value":"2020",'
          b'"value2":"2024-02-29"}]}' + SPLIT + b"orders between 2020 and 2024-02-29")
    write(t, "wrong", b'{"match":"All","conditions":[{"column":"nope","op":"like","value":5}]}' + SPLIT + q)
    write(t, "fragment", b'"all"' + SPLIT + q)
    write(t, "too-many", b'{"match":"all","conditions":[' + b",".join([b'{"column":"text","op":"equals","value":"a"}'] * 5)
          + b"]}" + SPLIT + b"a")


def instance_messages():
    t = "InstanceMessageFuzzer"

    def message(body):
        return struct.pack(">I", len(body)) + body

    # What a launch sends: its greeting, its messages, its commit; each message also alone in one.
    greeting, commit = message(b"launch 2\0"), message(b"commit\0")

    def launch(*bodies):
        return greeting + b"".join(message(b) for b in bodies) + commit

    write(t, "reopen", launch(b"reopen\0"))
    write(t, "open-one", launch(b"open\0/home/user/Customers.dbf\0"))
    write(t, "open-three", launch(b"open\0/data/a.dbf\0/data/b.xml\0/data/folder\0"))
    write(t, "open-latin1-name", launch(b"open\0/data/M\xfcller.dbf\0"))
    write(t, "relative", launch(b"open\0relative/a.dbf\0"))
    write(t, "no-paths", launch(b"open\0"))
    write(t, "unknown-verb", launch(b"quit\0"))
    write(t, "too-long-prefix", greeting + b"\x7f\xff\xff\xff" + b"open\0")
    write(t, "trailing", launch(b"reopen\0") + b"x")
    write(t, "short", greeting + b"\0\0")
    longest = b"/" + b"n" * 4095
    write(t, "path-longest", launch(b"open\0" + longest + b"\0"))
    write(t, "path-too-long", launch(b"open\0/a\0" + longest + b"n\0"))
    write(t, "paths-most", launch(b"open\0" + b"/\0" * 10000))
    write(t, "paths-too-many", launch(b"open\0" + b"/\0" * 10001))
    one = b"open\0/data/a.dbf\0"
    write(t, "launch", launch(one, b"reopen\0"))
    write(t, "launch-hung-up", greeting + message(one))
    write(t, "launch-short-length", greeting + struct.pack(">I", 12) + b"open\0/data/a.dbf\0/b\0" + commit)
    write(t, "launch-commit-first", greeting + commit + message(one))
    write(t, "launch-many-reopens", launch(*([b"reopen\0"] * 1025)))
    write(t, "launch-older", message(b"launch\0") + message(one) + commit)
    write(t, "launch-first-build", message(one))


def feeds():
    t = "UpdateFeedFuzzer"
    head = b'<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:vx="urn:vellumrix:update:1"><channel>'
    tail = b"</channel></rss>"
    item = (b"<item><title>Vellumrix 2.1</title><vx:version>2.1.0</vx:version><vx:displayVersion>2.1</vx:displayVersion>"
            b'<description format="html"><![CDATA[<h2>New</h2><ul><li>Faster &amp; <b>safer</b></li></ul>'
            b"<script>x()</script>]]></description><link>https://example.com/get</link>"
            b"<vx:releaseNotesLink>https://example.com/notes/2.1</vx:releaseNotesLink>"
            b"<vx:fullReleaseNotesLink>https://example.com/notes</vx:fullReleaseNotesLink><vx:critical/></item>")
    write(t, "feed.xml", head + item + tail)
    write(t, "plain-notes.xml", head + b'<item><vx:version>3</vx:version><vx:informationOnly/>'
          b'<description format="text">  line one\n\tline two  </description></item>' + tail)
    write(t, "links.xml", head + b"<item><vx:version>4</vx:version><link>javascript:alert(1)</link></item>"
          b"<item><vx:version>4.1</vx:version><link>HTTPS://[::1]:8/x</link>"
          b"<vx:releaseNotesLink>file:///etc/passwd</vx:releaseNotesLink></item>" + tail)
    write(t, "doctype.xml", b'<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
          b"<rss><channel><item><description>&b;</description></item></channel></rss>")
    write(t, "latin1.xml", b'<?xml version="1.0" encoding="ISO-8859-1"?>' + head[38:]
          + b"<item><vx:version>5</vx:version><vx:displayVersion>5 \xe9t\xe9</vx:displayVersion>"
          b"<link>https://e.com/</link></item>" + tail)
    write(t, "cut-short.xml", (head + item + tail)[:200])


def settings():
    t = "SettingsFileFuzzer"
    write(t, "settings.json", b'{"settings":{"onboardingDone":true,"showDeleted":false,"askAI":false},"window":[1,2]}')
    write(t, "deep.json", b'{"settings":{"onboardingDone":true,"x":' + b"[" * 5000 + b"]" * 5000 + b"}}")
    write(t, "wrong-type.json", b'{"settings":{"askAI":"no","showDeleted":null}}')
    write(t, "latin1.json", b'{"settings":{"askAI":false},"who":"Jos\xe9"}')
    write(t, "cut-short.json", b'{"settings":{"onboardingDone":tr')


if __name__ == "__main__":
    tables()
    memos()
    plans()
    kinds()
    mpps()
    recordings()
    answers()
    instance_messages()
    feeds()
    settings()
