# Run in a folder after a whole run on a UTF-8 export: every value of every
# character field of every table but the line table data.dbf (whose
# 100-byte pieces the passes join back whole) must decode as UTF-8, as a
# strict reader decodes it. Prints each value that does not, nothing when
# all do.
import glob
import itertools

import dbfread

for name in sorted(glob.glob('*.dbf')):
    if name == 'data.dbf':
        continue
    table = dbfread.DBF(name, encoding='latin-1')
    fields = [f.name for f in table.fields if f.type == 'C']
    # Marked records too: they stay in the file for every reader.
    for record in itertools.chain(table, table.deleted):
        for field in fields:
            value = record[field].encode('latin-1')
            try:
                value.decode('utf-8')
            except UnicodeDecodeError:
                print(name, record.get('NR'), field, value)
