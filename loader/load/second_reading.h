// The boot text read a second time where its reading ends, at its end or
// at a refusal: whether the bytes read were one text, not parts of two,
// decides before anything the reading made of them. The load asks it
// between its last block and the entry write, --check at the text's end:
// one rule for both.
#pragma once

#include "text/boot_text_reader.h"
#include "text/byte_source.h"

#include <optional>

namespace hostload {

// `last` is what the reader's last next() gave: End or Refused. The
// refusal that stands once `bootText` is read again: that it changed while
// it was read (a text half written by another run may read as damage, or
// as one that ends early), or the host's reason when the second reading
// fails, else the reader's own; nothing for a text read whole.
std::optional<BootTextRefusal> readTheTextAgain(ByteSource& bootText, const BootTextReader& reader,
                                                BootTextReader::Next last);

} // namespace hostload
