#!/usr/bin/python3
"""Builds and reads DNS messages with dnspython, the independent reader and
writer the wire layer's tests compare with.

  dnspython_messages.py dump FILE...   one dump per file, after "== FILE"
  dnspython_messages.py build DIR      writes messages built by dnspython

The dump has the form of tests/core/mdns/mdns_test_dump.h: names as the hex of
their uncompressed wire form, lines sorted within each section. The top bit of
a record's class (the multicast DNS cache-flush bit) is kept in the class; the
rdata is read as the class without it.
"""
import os
import sys

import dns.flags
import dns.ipv6
import dns.message
import dns.name
import dns.rdata
import dns.rdataclass
import dns.rdatatype
import dns.rrset

CACHE_FLUSH = 0x8000

_from_wire_parser = dns.rdata.from_wire_parser


def _read_without_cache_flush(rdclass, rdtype, parser, origin=None):
    rd = _from_wire_parser(rdclass & ~CACHE_FLUSH, rdtype, parser, origin)
    if rdclass & CACHE_FLUSH:
        object.__setattr__(rd, "rdclass", rdclass)
    return rd


dns.rdata.from_wire_parser = _read_without_cache_flush


def name_hex(name):
    return name.to_wire().hex()


def rdata_text(rd, rdtype):
    if rdtype == dns.rdatatype.A:
        return rd.address
    if rdtype == dns.rdatatype.AAAA:
        return dns.ipv6.inet_aton(rd.address).hex()
    if rdtype in (dns.rdatatype.NS, dns.rdatatype.CNAME, dns.rdatatype.PTR):
        return name_hex(rd.target)
    if rdtype == dns.rdatatype.SRV:
        return "%d %d %d %s" % (rd.priority, rd.weight, rd.port, name_hex(rd.target))
    if rdtype == dns.rdatatype.SOA:
        return "%s %s %d %d %d %d %d" % (name_hex(rd.mname), name_hex(rd.rname), rd.serial, rd.refresh,
                                         rd.retry, rd.expire, rd.minimum)
    return rd.to_wire().hex()


def dump(wire):
    message = dns.message.from_wire(wire, ignore_trailing=False)
    out = ["H %04x %04x" % (message.id, message.flags)]
    out += sorted("Q %s %d %d" % (name_hex(q.name), q.rdtype, q.rdclass) for q in message.question)
    for tag, section in (("AN", message.answer), ("AU", message.authority), ("AD", message.additional)):
        lines = []
        for rrset in section:
            for rd in rrset:
                lines.append("%s %s %d %d %d %s" % (tag, name_hex(rrset.name), rrset.rdtype, rrset.rdclass,
                                                    rrset.ttl, rdata_text(rd, rrset.rdtype)))
        out += sorted(lines)
    return "\n".join(out) + "\n"


def rrset(name, ttl, rdclass, rdtype, *texts):
    """An rrset; a class with the cache-flush bit carries the rdata of class
    IN as generic rdata (dnspython knows no such class)."""
    records = [dns.rdata.from_text(dns.rdataclass.IN, rdtype, text) for text in texts]
    if rdclass & CACHE_FLUSH:
        records = [dns.rdata.GenericRdata(rdclass, rdtype, rd.to_wire()) for rd in records]
    return dns.rrset.from_rdata_list(dns.name.from_text(name), ttl, records)


def built_messages():
    flush = dns.rdataclass.IN | CACHE_FLUSH
    response = dns.message.Message(id=0)
    response.flags = dns.flags.QR | dns.flags.AA
    response.answer.append(rrset("_ipp._tcp.local.", 4500, dns.rdataclass.IN, dns.rdatatype.PTR,
                                 "My\\032Printer._ipp._tcp.local."))
    response.additional.append(rrset("My\\032Printer._ipp._tcp.local.", 120, flush, dns.rdatatype.SRV,
                                     "0 0 631 host.local."))
    response.additional.append(rrset("My\\032Printer._ipp._tcp.local.", 4500, flush, dns.rdatatype.TXT,
                                     '"txtvers=1" "note=Room 2"'))
    response.additional.append(rrset("host.local.", 120, flush, dns.rdatatype.A, "192.0.2.9"))
    response.additional.append(rrset("HOST.local.", 120, flush, dns.rdatatype.AAAA, "fe80::1:2"))
    yield "response", response

    query = dns.message.Message(id=0x1234)
    query.flags = 0
    for name, rdclass in (("_http._tcp.local.", 1), ("_ipp._tcp.local.", 0x8001), ("_services._dns-sd._udp.local.", 1)):
        query.question.append(dns.rrset.RRset(dns.name.from_text(name), rdclass, dns.rdatatype.PTR))
    query.answer.append(rrset("_http._tcp.local.", 3000, dns.rdataclass.IN, dns.rdatatype.PTR,
                              "B\\195\\188ro\\.Drucker._http._tcp.local.", "web._http._tcp.local."))
    yield "query", query

    varied = dns.message.Message(id=7)
    varied.flags = dns.flags.QR
    varied.answer.append(rrset("alias.example.com.", 60, dns.rdataclass.IN, dns.rdatatype.CNAME, "host.example.com."))
    varied.answer.append(rrset("example.com.", 60, dns.rdataclass.IN, dns.rdatatype.NS, "ns1.EXAMPLE.com."))
    varied.authority.append(rrset("example.com.", 60, dns.rdataclass.IN, dns.rdatatype.SOA,
                                  "ns1.example.com. admin.example.com. 2024 7200 900 1209600 300"))
    varied.additional.append(rrset("a\\.b\\032c.example.com.", 0, dns.rdataclass.IN, dns.rdatatype.HINFO,
                                   '"cpu" "os"'))
    varied.additional.append(rrset("empty.example.com.", 10, dns.rdataclass.IN, dns.rdatatype.TXT, '""'))
    yield "varied", varied


def main():
    if sys.argv[1] == "dump":
        for path in sys.argv[2:]:
            with open(path, "rb") as f:
                sys.stdout.write("== %s\n%s" % (path, dump(f.read())))
    elif sys.argv[1] == "build":
        for stem, message in built_messages():
            with open(os.path.join(sys.argv[2], stem + ".bin"), "wb") as f:
                f.write(message.to_wire())
    else:
        sys.exit("usage: dnspython_messages.py dump FILE... | build DIR")


if __name__ == "__main__":
    main()
