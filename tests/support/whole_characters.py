# The program's rule for a cut or a start at a byte count, read on its own
# for the checks that rebuild values from data.txt: a boundary that falls
# inside a well-formed multi-byte UTF-8 character moves before its lead
# byte (a cut) or past its last byte (a start); other bytes (a single-byte
# code page, a stray continuation byte) are cut where they stand.


def _character_at(text, at):
    # The length of the well-formed UTF-8 character that begins at `at`,
    # 0 when none does.
    lead = text[at]
    low, high = 0x80, 0xBF
    if 0xC2 <= lead <= 0xDF:
        length = 2
    elif 0xE0 <= lead <= 0xEF:
        length = 3
        low = 0xA0 if lead == 0xE0 else low
        high = 0x9F if lead == 0xED else high
    elif 0xF0 <= lead <= 0xF4:
        length = 4
        low = 0x90 if lead == 0xF0 else low
        high = 0x8F if lead == 0xF4 else high
    else:
        return 0
    if len(text) - at < length or not low <= text[at + 1] <= high:
        return 0
    if any(not 0x80 <= b <= 0xBF for b in text[at + 2:at + length]):
        return 0
    return length


def split_character(text, pos):
    # (begin, end) of the character a boundary at `pos` splits, or None.
    if pos <= 0 or pos >= len(text) or not 0x80 <= text[pos] <= 0xBF:
        return None
    for back in (1, 2, 3):
        at = pos - back
        if at < 0:
            return None
        if 0x80 <= text[at] <= 0xBF:
            continue
        length = _character_at(text, at)
        return (at, at + length) if length > back else None
    return None


def left_whole(text, n):
    split = split_character(text, n)
    return text[:split[0] if split else n]


def from_whole(text, pos):
    split = split_character(text, pos)
    return text[split[1] if split else pos:]
