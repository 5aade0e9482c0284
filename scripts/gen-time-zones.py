#!/usr/bin/env python3
"""Writes the time-zone table (KVB0) and the display names of its zones (string
table 507) from the system's tz database.

Usage: gen-time-zones.py [ZONEINFO_DIR] [OUTPUT] [NAMES_OUTPUT]
  defaults: /usr/share/zoneinfo, resources/timezones.kvb0,
  resources/strings/507.plist

The table is {"version": tzdata version, "zones": {name: {"tz": zone file,
"utc": standard offset east of UTC in seconds, "utcIsDST": false}}}. Zones are
the region/city zones of the database, plus the old names that stations may
still hold and the zones the program names on its own, so that every lookup of
the program finds them. Offsets are those of 2025 (the smaller of January and
July), so the output depends only on the database.

A zone's display name is its city and its country ("Buenos Aires, Argentina"),
from the database's zone.tab and iso3166.tab; the other names have their own.
"""

import os
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from string_table import write_string_table  # noqa: E402

YEAR = 2025

# Names kept for stations configured with them (migrated to current names) and
# zones the program offers by name.
EXTRA_NAMES = [
    "US/Samoa", "US/Hawaii", "US/Aleutian", "US/Alaska", "US/Pacific", "Canada/Pacific",
    "US/Mountain", "Canada/Mountain", "US/Central", "Canada/Central", "US/Eastern",
    "Canada/Eastern", "Canada/Atlantic", "Canada/Newfoundland", "Portugal", "Israel",
    "Turkey", "NZ", "GMT", "WET", "CET",
]

# Display names of the zones that no country lists.
OWN_DISPLAY_NAMES = {
    "US/Samoa": "Samoa (US)", "US/Hawaii": "Hawaii (US)", "US/Aleutian": "Aleutian Islands (US)",
    "US/Alaska": "Alaska (US)", "US/Pacific": "Pacific Time (US)", "Canada/Pacific": "Pacific Time (Canada)",
    "US/Mountain": "Mountain Time (US)", "Canada/Mountain": "Mountain Time (Canada)",
    "US/Central": "Central Time (US)", "Canada/Central": "Central Time (Canada)",
    "US/Eastern": "Eastern Time (US)", "Canada/Eastern": "Eastern Time (Canada)",
    "Canada/Atlantic": "Atlantic Time (Canada)", "Canada/Newfoundland": "Newfoundland (Canada)",
    "Portugal": "Portugal", "Israel": "Israel", "Turkey": "Turkey", "NZ": "New Zealand",
    "GMT": "Greenwich Mean Time", "WET": "Western European Time", "CET": "Central European Time",
}


def zone_names(zoneinfo_dir):
    names = set()
    with open(os.path.join(zoneinfo_dir, "tzdata.zi"), encoding="utf-8") as source:
        version = source.readline().split()[-1]
        for line in source:
            fields = line.split()
            if len(fields) >= 2 and fields[0] == "Z":
                name = fields[1]
                if "/" in name and not name.startswith("Etc/"):
                    names.add(name)
    names.update(EXTRA_NAMES)
    return version, sorted(names)


# Country names of iso3166.tab shown otherwise.
COUNTRY_DISPLAY_NAMES = {"Britain (UK)": "United Kingdom"}


def read_tab(zoneinfo_dir, name):
    with open(os.path.join(zoneinfo_dir, name), encoding="utf-8") as source:
        return [line.rstrip("\n").split("\t") for line in source if line.strip() and not line.startswith("#")]


def display_names(names, zoneinfo_dir):
    countries = {fields[0]: COUNTRY_DISPLAY_NAMES.get(fields[1], fields[1])
                 for fields in read_tab(zoneinfo_dir, "iso3166.tab")}
    country_of_zone = {fields[2]: countries[fields[0]] for fields in read_tab(zoneinfo_dir, "zone.tab")}
    table = {}
    for name in names:
        if name in OWN_DISPLAY_NAMES:
            table[name] = OWN_DISPLAY_NAMES[name]
        else:
            city = name.rsplit("/", 1)[-1].replace("_", " ")
            table[name] = f"{city}, {country_of_zone[name]}"
    return table


def standard_offset(name, zoneinfo_dir):
    with open(os.path.join(zoneinfo_dir, name), "rb") as tzif:
        zone = ZoneInfo.from_file(tzif, key=name)
    offsets = []
    for month in (1, 7):
        moment = datetime(YEAR, month, 1, 12, tzinfo=timezone.utc).astimezone(zone)
        offsets.append(int(moment.utcoffset().total_seconds()))
    return min(offsets)


def kvb0_integer(value):
    bits = value & 0xFFFFFFFFFFFFFFFF
    for marker, width in ((0x10, 1), (0x11, 2), (0x12, 4), (0x13, 8)):
        if bits < 1 << (8 * width):
            return bytes([marker]) + bits.to_bytes(width, "big")
    raise ValueError(value)


def kvb0(value):
    if isinstance(value, bool):
        return b"\x09" if value else b"\x08"
    if isinstance(value, int):
        return kvb0_integer(value)
    if isinstance(value, str):
        return b"\x70" + value.encode("utf-8") + b"\x00"
    if isinstance(value, dict):
        body = b"".join(kvb0(key) + kvb0(value[key]) for key in sorted(value))
        return b"\xd0" + body + b"\x00"
    raise TypeError(type(value))


def main():
    zoneinfo_dir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo"
    output = sys.argv[2] if len(sys.argv) > 2 else "resources/timezones.kvb0"
    names_output = sys.argv[3] if len(sys.argv) > 3 else "resources/strings/507.plist"
    version, names = zone_names(zoneinfo_dir)
    zones = {}
    for name in names:
        offset = standard_offset(name, zoneinfo_dir)
        zones[name] = {"tz": name, "utc": offset, "utcIsDST": False}
    document = b"KVB0" + kvb0({"version": version, "zones": zones}) + b"END!"
    with open(output, "wb") as out:
        out.write(document)
    write_string_table(display_names(names, zoneinfo_dir), names_output)
    print(f"{output}, {names_output}: {len(zones)} zones, tzdata {version}")


if __name__ == "__main__":
    main()
