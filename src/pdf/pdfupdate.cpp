// The incremental update writer: the new and changed objects, then a
// classic table, a cross-reference stream, or a stream with an empty table
// for hybrid readers, and a trailer chained to the file's newest section.

#include <algorithm>
#include <cstdio>
#include <limits>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfparser.h"

namespace {

constexpr const char *kVididUnit = "src/pdf/pdfdocument";

// Encryption the update cannot honour.
constexpr std::int32_t kUnusable = 233;

// Generation written for object 0, the head of the free list in a classic table. The PDF standard
// gives that entry 65535, the largest generation a number can have.
constexpr std::int32_t kFreeGeneration = 65535;

// The output with every offset kept below 2 GiB: a write that would end
// past the largest 32-bit offset fails, so the update is refused (62)
// rather than given offsets that wrap.
class BoundedOutput : public GenericFile {
public:
    // Holds a reference, so the wrapped file must outlive this object.
    explicit BoundedOutput(GenericFile &out) : out_(out) {}

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override { return out_.Read(len, buf, got); }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        const std::int32_t at = out_.Tell();
        // The sum is taken in 64 bits because a 32-bit one could overflow before the comparison.
        // From position 2147483000, 647 bytes end exactly on 2147483647 and pass, while 648 are
        // refused. A failed Tell, seen as a negative position, refuses the write too.
        if (len < 0 || at < 0 || static_cast<std::int64_t>(at) + len > std::numeric_limits<std::int32_t>::max())
            return -1;
        return out_.Write(len, buf);
    }
    std::int16_t Seek(std::int32_t pos) override { return out_.Seek(pos); }
    std::int32_t Tell() override { return out_.Tell(); }
    std::int32_t GetSize() override { return out_.GetSize(); }

private:
    GenericFile &out_;
};

void put(GenericFile &out, const std::string &bytes) {
    // Turns a failed write, BoundedOutput's refusal included, into an exception, so the section
    // writers need not test each step.
    if (out.Write(static_cast<std::int32_t>(bytes.size()), bytes.data()) != 0) throw PdfWriteException();
}

void seekToEnd(GenericFile &out) {
    const std::int32_t size = out.GetSize();
    if (size < 0 || out.Seek(size) != 0) throw PdfReadException();
}

std::int32_t tell(GenericFile &out) {
    // Positions taken here go straight into tables and trailers, so a negative one has to stop the
    // update before it is recorded.
    const std::int32_t at = out.Tell();
    if (at < 0) throw PdfWriteException();
    return at;
}

std::shared_ptr<PdfArray> integerArray(const std::vector<std::int32_t> &values) {
    auto array = std::make_shared<PdfArray>();
    for (std::int32_t value : values) array->append(std::make_shared<PdfInteger>(value));
    return array;
}

// First number and count of each run of consecutive numbers, ascending.
std::vector<std::pair<std::int32_t, std::int32_t>> runsOf(const CrossRefSection &section) {
    // Relies on the entries being walked in ascending order of number. Keys 0, 5, 6 and 9 give the
    // runs (0,1), (5,2) and (9,1); an empty section gives none.
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (const auto &item : section.entries) {
        if (!runs.empty() && static_cast<std::int64_t>(runs.back().first) + runs.back().second == item.first)
            ++runs.back().second;
        else
            runs.emplace_back(item.first, 1);
    }
    return runs;
}

std::int32_t bytesNeeded(std::uint32_t value) {
    // Zero needs no bytes by this count, which is why writeStreamSection starts its widths at 1.
    // 70000 is 0x011170 and gives 3.
    std::int32_t count = 0;
    for (; value != 0; value >>= 8) ++count;
    return count;
}

void putBigEndian(std::string &data, std::uint32_t value, std::int32_t width) {
    // The shift is signed so that the loop can end below zero. With width 3, 70000 is appended as
    // 01 11 70. A width over 4 would shift a 32-bit value too far, and bytesNeeded gives at most
    // 4.
    for (std::int32_t shift = (width - 1) * 8; shift >= 0; shift -= 8)
        data += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

// Has to run before objects are added. It puts an empty section at the front of the list, which
// moves the newest existing section to index 1, where both section writers look for the trailer
// and the /Prev offset.
void PdfDocument::beginUpdate() {
    bool encrypted = false;
    if (!crossRefDicts.empty() && crossRefDicts.front()->trailer) {
        encrypted = hasEncryptDictionary(*this, *crossRefDicts.front()->trailer);
        // Thrown before anything is changed, so a refused update leaves the section list and the
        // encryption flag as they were.
        if (encrypted && keyLength == 0) throw PdfFmtException("The document's key is not loaded", kUnusable);
    }
    encipherUpdate_ = encrypted;
    crossRefDicts.insert(crossRefDicts.begin(), std::make_unique<CrossRefSection>());
}

std::shared_ptr<PdfIndirectReference> PdfDocument::newReference() {
    // Tested before the increment, because going past the largest 32-bit number would be signed
    // overflow. The number is used up at once, whether or not an object is added under it.
    if (maxObjectNumber == std::numeric_limits<std::int32_t>::max()) throw PdfWriteException();
    return std::make_shared<PdfIndirectReference>(++maxObjectNumber, 0);
}

// Registers an object in the front section. A plain object is stored as it is; one meant for an
// object stream is wrapped in a new stream of its own, modelled on the dictionary of object
// `templateNumber`, and yields two entries: a compressed one for its own number and an ordinary
// one for the stream.
void PdfDocument::addObject(const std::shared_ptr<PdfIndirectObject> &object, bool inObjectStream,
                            std::int32_t templateNumber) {
    VIDID_UNIT_ASSERT(!crossRefDicts.empty() && object && object->reference());
    CrossRefSection &update = *crossRefDicts.front();
    auto entry = std::make_shared<CrossRefEntry>();
    entry->kind = 'n';
    // A changed object keeps its generation, or "N g R" would no longer find it.
    entry->generation = object->reference()->generation();
    entry->objectStreamMember = inObjectStream;
    const std::int32_t number = object->reference()->objectNumber();
    if (!inObjectStream) {
        // The object is shared rather than written here, so changes made to it before the update
        // is written still reach the file. Adding the same number again replaces the entry.
        entry->object = object;
        update.entries[number] = entry;
        return;
    }

    std::shared_ptr<PdfDictionary> model;
    // The front section comes first, and the first section listing the template decides. If its
    // object holds no dictionary, the call fails instead of falling back to an older section.
    for (const auto &section : crossRefDicts) {
        const auto found = section->entries.find(templateNumber);
        if (found == section->entries.end()) continue;
        const auto templateObject = pdfCast<PdfIndirectObject>(loadObject(*found->second));
        if (templateObject) model = pdfCast<PdfDictionary>(templateObject->value());
        break;
    }
    if (!model) throw PdfFmtException();
    if (maxObjectNumber == std::numeric_limits<std::int32_t>::max()) throw PdfWriteException();
    const std::int32_t streamNumber = ++maxObjectNumber;

    MemFile serialised;
    // Must happen before setReference and setValue below, which turn this same object into the
    // stream that contains it.
    object->write(serialised);
    const std::string text(reinterpret_cast<const char *>(serialised.GetPointer(0)),
                           static_cast<std::size_t>(serialised.GetSize()));
    std::string data;
    flateEncode(text, data);
    // Encryption follows compression, as a reader undoes them in the reverse order. The number and
    // generation passed must be those the stream gets below, since PDF's per-object keys are
    // derived from them.
    if (encipherUpdate_) {
        std::string enciphered;
        if (!encryptObjectData(*this, data.data(), data.size(), enciphered, streamNumber, 0))
            throw PdfFmtException("Cannot encrypt stream", kUnusable);
        data.swap(enciphered);
    }

    auto dictionary = pdfCast<PdfDictionary>(model->clone());
    dictionary->set("/Length", std::make_shared<PdfInteger>(static_cast<std::int32_t>(data.size())));
    // The object's own heading serves as the stream's index. If the text opens with "12 0 obj",
    // the pair "12 0" reads as object 12 at offset 0, the keyword is found at 5, and /First
    // becomes 8, just past it.
    const std::size_t keyword = text.find("obj");
    if (keyword != std::string::npos)
        dictionary->set("/First", std::make_shared<PdfInteger>(static_cast<std::int32_t>(keyword + 3)));
    dictionary->set("/N", std::make_shared<PdfInteger>(1));
    dictionary->setStream(std::make_shared<PdfStream>(std::move(data)));

    // This entry holds no object: it tells a reader to look in the new stream at index 0. The flag
    // objectStreamMember makes writeStreamSection leave it out when it writes objects.
    auto member = std::make_shared<CrossRefEntry>();
    member->kind = 'n';
    member->compressed = true;
    member->objectStreamNumber = streamNumber;
    member->indexInStream = 0;
    member->objectStreamMember = true;
    update.entries[number] = member;

    // The caller's object becomes the stream here, with a new number and value, so the caller must
    // not go on using it as the original object.
    object->setReference(std::make_shared<PdfIndirectReference>(streamNumber, 0));
    object->setValue(dictionary);
    // Overrides the generation copied from the original object above; the stream is a new object.
    entry->generation = 0;
    entry->object = object;
    update.entries[streamNumber] = entry;
}

void PdfDocument::writeIncrementalUpdate(GenericFile &file) {
    VIDID_UNIT_ASSERT(!crossRefDicts.empty());
    // The pointer is kept after the call returns and is not reset here.
    output = &file;
    BoundedOutput out(file);
    // Checked before the first byte is written, because writeTableSection follows these pointers
    // untested. The stream form can do without an object, as it can describe compressed entries or
    // read the object from the input.
    if (!usesXrefStreams) {
        // Every entry of a table is an object written here.
        for (const auto &item : crossRefDicts.front()->entries)
            if (!item.second->object) throw PdfWriteException("An entry of the update holds no object");
    }
    seekToEnd(out);
    // Keeps the first new object off the file's last line, which may lack a line end.
    put(out, "\n");
    if (usesXrefStreams)
        writeStreamSection(out);
    else
        writeTableSection(out);
}

void PdfDocument::writeTableSection(GenericFile &out) {
    VIDID_UNIT_ASSERT(crossRefDicts.size() >= 2);
    CrossRefSection &update = *crossRefDicts.front();
    for (auto &item : update.entries) {
        // Taken right before the write, as the table must give the position of the object's first
        // byte.
        item.second->writtenOffset = tell(out);
        item.second->object->write(out);
    }
    const std::int32_t table = tell(out);
    put(out, "xref\n");

    // Added after the loop above, since this entry has no object to write.
    auto free = std::make_shared<CrossRefEntry>();
    free->kind = 'f';
    free->generation = kFreeGeneration;
    update.entries[0] = free;

    for (const auto &[first, count] : runsOf(update)) {
        put(out, std::to_string(first) + " " + std::to_string(count) + "\n");
        for (auto it = update.entries.find(first); it != update.entries.end() && it->first < first + count; ++it) {
            const CrossRefEntry &entry = *it->second;
            char line[32];
            // Gives the 20 bytes the standard demands of a table entry: 10 + 1 + 5 + 1 + 1, then a
            // space and a newline. Readers may find an entry by multiplying, so the length must
            // not vary.
            std::snprintf(line, sizeof line, "%010d %05d %c \n", entry.writtenOffset,
                          entry.generation & 0xFFFF, entry.kind);
            put(out, line);
        }
    }

    const CrossRefSection &newest = *crossRefDicts[1];
    auto trailer = pdfCast<PdfDictionary>(newest.trailer->clone());
    trailer->set("/Size", std::make_shared<PdfInteger>(maxObjectNumber + 1));
    trailer->set("/Prev", std::make_shared<PdfInteger>(newest.offset));
    // A cloned /XRefStm would lead readers of this new table to the cross-reference stream of an
    // older section.
    trailer->remove("/XRefStm");
    update.trailer = trailer;
    put(out, "trailer\n");
    trailer->write(out);
    put(out, "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
}

void PdfDocument::writeStreamSection(GenericFile &out) {
    VIDID_UNIT_ASSERT(crossRefDicts.size() >= 2);
    CrossRefSection &update = *crossRefDicts.front();
    const CrossRefSection &newest = *crossRefDicts[1];
    std::shared_ptr<PdfIndirectObject> model;
    // The first section that has a cross-reference stream supplies the model, which need not be
    // the newest one in the file.
    for (const auto &section : crossRefDicts)
        if (section->xrefStream) {
            model = section->xrefStream;
            break;
        }
    if (!model) throw PdfWriteException("No cross-reference stream to follow");
    // The clone keeps the model's object number, so the new stream replaces the old one under that
    // number.
    update.xrefStream = pdfCast<PdfIndirectObject>(model->clone());
    auto dictionary = pdfCast<PdfDictionary>(update.xrefStream->value());
    if (!dictionary) throw PdfWriteException("No cross-reference stream to follow");
    // Trailer and stream share this one dictionary, so the values set further down appear in both.
    update.trailer = dictionary;
    dictionary->set("/Prev", std::make_shared<PdfInteger>(newest.offset));
    const std::int32_t streamNumber = update.xrefStream->reference()->objectNumber();

    for (auto &[number, entry] : update.entries) {
        // The cross-reference stream is written last, once the offsets it has to list are known.
        if (number == streamNumber) continue;
        // Free and object-stream entries have nothing to write. Another entry without an object is
        // read from its old offset in the input and then written anew at the end.
        if (!entry->object) {
            if (entry->kind == 'f' || entry->objectStreamMember) continue;
            seekInput(entry->offset);
            PdfParser parser(*input);
            entry->object = parser.readObject();
        }
        // Repeated for each object because reading from the input may have moved a position the
        // output shares.
        seekToEnd(out);
        entry->writtenOffset = tell(out);
        entry->object->write(out);
    }

    const std::int32_t position = tell(out);
    if (const auto own = update.entries.find(streamNumber); own != update.entries.end())
        own->second->writtenOffset = position;

    struct Row {
        std::uint32_t type, field2, field3;
    };
    std::vector<Row> rows;
    std::int32_t w2 = 1, w3 = 1;
    for (const auto &[number, entry] : update.entries) {
        // The row types are those of the standard: 0 free, 1 an object at an offset, 2 an object
        // inside a stream. The third field is a generation for types 0 and 1, and an index for
        // type 2.
        Row row{};
        if (entry->kind == 'f')
            row = {0, 0, static_cast<std::uint32_t>(entry->generation)};
        else if (entry->compressed)
            row = {2, static_cast<std::uint32_t>(entry->objectStreamNumber), static_cast<std::uint32_t>(entry->indexInStream)};
        else
            row = {1, static_cast<std::uint32_t>(entry->writtenOffset), static_cast<std::uint32_t>(entry->generation)};
        // Widths grow to fit the largest value, so the rows come out equally long. An offset of
        // 70000 makes w2 3, and a generation of 65535 makes w3 2.
        w2 = std::max(w2, bytesNeeded(row.field2));
        w3 = std::max(w3, bytesNeeded(row.field3));
        rows.push_back(row);
    }
    std::string data;
    for (const Row &row : rows) {
        putBigEndian(data, row.type, 1);
        putBigEndian(data, row.field2, w2);
        putBigEndian(data, row.field3, w3);
    }
    std::vector<std::int32_t> index;
    // Must follow the same order as the rows. Entries 5, 6 and 9 give the /Index 5 2 9 1.
    for (const auto &[first, count] : runsOf(update)) {
        index.push_back(first);
        index.push_back(count);
    }
    std::string deflated;
    flateEncode(data, deflated);
    dictionary->set("/W", integerArray({1, w2, w3}));
    dictionary->set("/Index", integerArray(index));
    dictionary->set("/Size", std::make_shared<PdfInteger>(maxObjectNumber + 1));
    dictionary->set("/Filter", std::make_shared<PdfName>("/FlateDecode"));
    auto parameters = std::make_shared<PdfDictionary>();
    // Predictor 1 means none. It replaces parameters cloned from the model, whose predictor or
    // column count would not fit these rows.
    parameters->set("/Predictor", std::make_shared<PdfInteger>(1));
    dictionary->set("/DecodeParms", parameters);
    dictionary->set("/Length", std::make_shared<PdfInteger>(static_cast<std::int32_t>(deflated.size())));
    dictionary->setStream(std::make_shared<PdfStream>(std::move(deflated)));
    // Written without encryption even in an encrypted document, since the standard exempts
    // cross-reference streams.
    update.xrefStream->write(out);

    std::int32_t startxref = position;
    // In a hybrid file startxref leads to an empty classic table, whose trailer names the stream
    // just written through /XRefStm and the former newest section through /Prev. Otherwise
    // startxref points to the stream itself.
    if (newest.hasXrefKeyword) {
        startxref = tell(out);
        put(out, "xref\n0 0\n");
        auto trailer = pdfCast<PdfDictionary>(newest.trailer->clone());
        trailer->set("/Size", std::make_shared<PdfInteger>(maxObjectNumber + 1));
        trailer->set("/Prev", std::make_shared<PdfInteger>(newest.offset));
        trailer->set("/XRefStm", std::make_shared<PdfInteger>(position));
        put(out, "trailer\n");
        trailer->write(out);
        put(out, "\n");
    }
    put(out, "startxref\n" + std::to_string(startxref) + "\n%%EOF\n");
}
