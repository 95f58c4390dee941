# Run in a folder after a whole run: every item of every DE, ID and WC list
# of data.txt, read here on its own, must be the de, id or wc record at its
# place. A list is joined over its continuation lines with one blank; a
# later tag of a document replaces an earlier one; the items are split at
# "; " by the separator and filled rules and cut to the item field, a
# UTF-8 character kept whole at each cut and start. Prints each table that
# differs, nothing when all agree.
import dbfread

from whole_characters import from_whole, left_whole

TABLES = {b'DE ': ('de', 'AU', 'AUNR', 80), b'ID ': ('id', 'AU', 'AUNR', 80),
          b'WC ': ('wc', 'WC', 'WCNR', 60)}


def export_lists():
    # The pre-processing deletes these two bytes wherever they stand.
    data = open('data.txt', 'rb').read().replace(b'\xff', b'').replace(b'\xfe', b'')
    lists = {tag: {} for tag in TABLES}
    doc, tag = 0, None
    for line in data.split(b'\n'):
        line = line[:-1] if line.endswith(b'\r') else line
        head = (line + b'   ')[:3]
        if head == b'PT ':
            doc, tag = doc + 1, None
        elif doc and head != b'   ':
            tag = head if head in TABLES else None
            if tag:
                lists[tag]['n%d' % doc] = line[3:]
        elif doc and tag:
            key = 'n%d' % doc
            lists[tag][key] = lists[tag][key].rstrip(b' ') + b' ' + line[3:]
    return lists


def filled(value):
    return len(value) > 0 and value[0] > 32


def split(value):
    # The next item begins two characters after each ";"; the rest after
    # the last one counts only when filled.
    items, rest = [], value
    while b';' in rest:
        at = rest.index(b';')
        items, rest = items + [rest[:at]], from_whole(rest, at + 2)
    return items + [rest] if not items or filled(rest) else items


lists = export_lists()
for tag, (name, field, ordinal, width) in TABLES.items():
    want = [(key, n + 1, left_whole(item, width).rstrip(b' ').decode('latin-1'))
            for key, value in lists[tag].items() if filled(value.rstrip(b' '))
            for n, item in enumerate(split(value))]
    got = [(r['NR'], r[ordinal], r[field])
           for r in dbfread.DBF(name + '.dbf', encoding='latin-1')]
    apart = [(w, g) for w, g in zip(want, got) if w != g]
    if apart or len(want) != len(got):
        print(name, len(want), 'items,', len(got), 'records, first apart', apart[:1])
