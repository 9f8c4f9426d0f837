/* Block input of the lexer (large reads into a buffer that grows only for
 * very long tokens), the transparent decompression of gzip-compressed
 * files into that same buffer, and the resolution of included file names
 * against the working directory and DRAVIK_PARSER_SEARCH_PATH.
 *
 * Where the build has ISA-L's inflate (several times faster than
 * zlib's), a regular file is decompressed with it; at anything but a
 * clean end (damage, truncation, bytes after a member that start no
 * other one) zlib takes over from the start of the member at hand, so
 * that what is reported, and where, is zlib's in every build. */
#include "lexer_input.h"
#include "dravik_alloc.h"
#include "dravik_print.h"
#include "reader_report.h"
#include "reader_lexer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#ifdef DRAVIK_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace dravik::reader {

size_t input_block_size = size_t(1) << 20;

/* The largest block of compressed bytes read at once. Compressed text is
 * a few times smaller than what it decompresses to, so a smaller block
 * than input_block_size still fills the text buffer in a few reads. */
constexpr size_t kCompressedBlockMax = size_t(1) << 17;

/* Decompression ahead of the scanner: a worker thread fills a ring of
 * kChunks chunks of text while the scanner works on the text before them;
 * a chunk has the size of a block, kept between kChunkMin and kChunkMax.
 * Chunks small enough to stay in a processor's cache until the scanner
 * copies them make the copy cheap; the ring holds about one block. */
constexpr size_t kChunkMin = size_t(1) << 12;
constexpr size_t kChunkMax = size_t(1) << 16;
constexpr size_t kChunks = 16;

bool input_inflate_ahead = true;

/* What went wrong in a compressed file. It is found while decompressing
 * and reported once the text decompressed before it has been scanned. */
enum class Fault { None, ReadError, Truncated, Corrupt, NoMemory };

/* A piece of decompressed text in the ring. */
struct Chunk {
    unsigned char *data = nullptr;
    size_t len = 0;          /* bytes of text in data */
    size_t pos = 0;          /* bytes of them taken by the scanner */
    uint64_t file_bytes = 0; /* compressed bytes read when the chunk was made */
};

/* The decompression of one compressed file: zlib's stream over the blocks
 * read from the file, where it is in the sequence of members, the fault
 * met, if any, and the worker that runs ahead. While a worker runs, the
 * decompression fields are its own; the scanner reads fault, finished and
 * the chunks' content only once m tells it they are complete. */
struct Inflater {
    z_stream zs;                    /* zlib's stream: never moved once initialised */
#ifdef DRAVIK_HAVE_ISAL
    inflate_state *isal = nullptr; /* ISA-L's stream while it decodes, else null */
#endif
    uint64_t member_start = 0;     /* offset in the file of the member being decoded */
    uint64_t member_out = 0;       /* text bytes made from that member so far */
    FILE *file = nullptr;           /* read with fread when fd < 0 */
    int fd = -1;                    /* a descriptor of its own, read by offset */
    uint64_t offset = 0;            /* where the next read through fd starts */
    unsigned char *block = nullptr; /* compressed bytes read from the file */
    size_t block_cap = 0;
    uint64_t file_bytes = 0;   /* compressed bytes read so far, from the file's start */
    bool file_ended = false;   /* the last read from the file came up short */
    bool member_ended = false; /* a member ended: more bytes start another one */
    bool finished = false;     /* the last member ended at the end of the file */
    Fault fault = Fault::None;
    uint64_t fault_at = 0; /* offset in the file of the byte that failed */
    char detail[80] = "";  /* zlib's text for a corrupt stream */

    bool threaded = false; /* a worker decompresses into the chunks */
    std::thread worker;
    std::mutex m;                  /* guards the counters and flags below */
    std::condition_variable made;  /* a chunk was made, or the worker is done */
    std::condition_variable taken; /* a chunk was taken, or stop was set */
    Chunk chunks[kChunks];
    size_t chunk_cap = 0;
    uint64_t produced = 0; /* chunks made so far; chunk i is chunks[i % kChunks] */
    uint64_t consumed = 0; /* chunks the scanner has used up */
    bool done = false;     /* the worker made its last chunk */
    bool stop = false;     /* the worker is to end */
};

/* Releases in's buffer (from the large-block allocator, which maps a
 * large one from the system: only the pages a read fills are touched). */
static void free_buffer(Input &in)
{
    dravik_free_large(in.buf, in.cap + 1 + kInputPadding);
    in.buf = nullptr;
}

/* Makes the buffer hold at least cap bytes of text plus the sentinel and
 * the padding, keeping its content; false when memory is exhausted. */
static bool input_reserve(Input &in, size_t cap)
{
    if (in.buf && in.cap >= cap)
        return true;
    size_t cur_off = in.buf ? (size_t)(in.cur - in.buf) : 0;
    size_t end_off = in.buf ? (size_t)(in.end - in.buf) : 0;
    /* A new buffer and a copy rather than realloc: the old one stays valid
     * until the copy is made, also when no new one can be had. */
    char *grown = static_cast<char *>(dravik_alloc_large(cap + 1 + kInputPadding));
    if (!grown)
        return false;
    if (in.buf) {
        std::memcpy(grown, in.buf, end_off);
        free_buffer(in);
    }
    in.buf = grown;
    in.cap = cap;
    in.cur = in.buf + cur_off;
    in.end = in.buf + end_off;
    return true;
}

/* ---- Decompression ------------------------------------------------------ */

/* Stops the worker of z, if any, and waits for it to end. */
static void inflater_stop(Inflater &z)
{
    if (!z.threaded)
        return;
    {
        std::lock_guard<std::mutex> lock(z.m);
        z.stop = true;
    }
    z.taken.notify_all();
    z.worker.join();
    z.threaded = false;
}

/* Ends in's decompression and frees its state; nothing when there is none. */
static void inflater_drop(Input &in)
{
    Inflater *z = in.inflater;
    if (!z)
        return;
    inflater_stop(*z);
    inflateEnd(&z->zs);
#ifdef DRAVIK_HAVE_ISAL
    delete z->isal;
#endif
    std::free(z->block);
    for (Chunk &c : z->chunks)
        std::free(c.data);
    if (z->fd >= 0)
        ::close(z->fd);
    delete z;
    in.inflater = nullptr;
}

/* Records a fault of the stream met at the current input position. */
static void inflater_fault(Inflater &z, Fault fault)
{
    z.fault = fault;
    z.fault_at = z.file_bytes - z.zs.avail_in;
    const char *msg = z.zs.msg ? z.zs.msg : "undecodable data";
    std::snprintf(z.detail, sizeof z.detail, "%s", msg);
}

/* Reads the next block of compressed bytes into z.block and makes it zlib's
 * input; a read that comes up short sets file_ended, a failing one records
 * a read fault. */
static void read_compressed(Inflater &z)
{
    size_t got = 0;
    bool failed = false;
    if (z.fd >= 0) {
        while (got < z.block_cap) {
            ssize_t n = ::pread(z.fd, z.block + got, z.block_cap - got, (off_t)z.offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += (size_t)n;
            z.offset += (uint64_t)n;
        }
    } else {
        got = std::fread(z.block, 1, z.block_cap, z.file);
        failed = got < z.block_cap && std::ferror(z.file);
    }
    z.file_bytes += got;
    z.zs.next_in = z.block;
    z.zs.avail_in = (uInt)got;
#ifdef DRAVIK_HAVE_ISAL
    if (z.isal) {
        z.isal->next_in = z.block;
        z.isal->avail_in = (uint32_t)got;
    }
#endif
    z.file_ended = got < z.block_cap;
    if (failed)
        inflater_fault(z, Fault::ReadError);
}

/* Decompresses into out up to want bytes with zlib, reading compressed
 * blocks as needed and going on into the next member after one ends.
 * Returns the bytes produced; stops early when the file's last member
 * ended (finished is set) or at a fault (recorded, not yet reported). */
static size_t zlib_inflate_into(Inflater &z, unsigned char *out, size_t want)
{
    z_stream &zs = z.zs;
    zs.next_out = out;
    zs.avail_out = (uInt)std::min(want, (size_t)UINT_MAX);
    const uInt asked = zs.avail_out;
    while (zs.avail_out > 0 && z.fault == Fault::None && !z.finished) {
        if (zs.avail_in == 0 && !z.file_ended) {
            read_compressed(z);
            if (z.fault != Fault::None)
                break;
        }
        if (z.member_ended) {
            if (zs.avail_in == 0) { /* nothing follows the member: the text ends */
                assert(z.file_ended);
                z.finished = true;
                break;
            }
            if (inflateReset(&zs) != Z_OK) {
                inflater_fault(z, Fault::Corrupt);
                break;
            }
            z.member_ended = false;
            z.member_start = z.file_bytes - zs.avail_in;
            z.member_out = 0;
        }
        const uInt room = zs.avail_out;
        const int status = inflate(&zs, Z_NO_FLUSH);
        z.member_out += room - zs.avail_out;
        switch (status) {
        case Z_OK: break;
        case Z_STREAM_END: z.member_ended = true; break;
        case Z_MEM_ERROR: inflater_fault(z, Fault::NoMemory); break;
        case Z_BUF_ERROR: /* no progress: all input used up inside a member */
            inflater_fault(z, zs.avail_in == 0 && z.file_ended ? Fault::Truncated : Fault::Corrupt);
            break;
        default: inflater_fault(z, Fault::Corrupt); break; /* Z_DATA_ERROR and the like */
        }
    }
    return asked - zs.avail_out;
}

#ifdef DRAVIK_HAVE_ISAL
/* Decompresses into out up to want bytes with ISA-L, as zlib_inflate_into
 * does; sets *trouble and stops, without recording a fault, where the
 * data is not a clean run of members (zlib then decodes the member at
 * hand again to say what is wrong). A read failure is recorded as with
 * zlib. */
static size_t isal_inflate_into(Inflater &z, unsigned char *out, size_t want, bool *trouble)
{
    inflate_state &st = *z.isal;
    st.next_out = out;
    st.avail_out = (uint32_t)std::min(want, (size_t)UINT32_MAX);
    const uint32_t asked = st.avail_out;
    while (st.avail_out > 0 && z.fault == Fault::None && !z.finished) {
        if (st.avail_in == 0 && !z.file_ended) {
            read_compressed(z);
            if (z.fault != Fault::None)
                break;
        }
        if (z.member_ended) {
            if (st.avail_in == 0) { /* nothing follows the member: the text ends */
                z.finished = true;
                break;
            }
            uint8_t *in = st.next_in, *to = st.next_out;
            uint32_t in_len = st.avail_in, room = st.avail_out;
            isal_inflate_reset(&st);
            st.crc_flag = ISAL_GZIP;
            st.next_in = in;
            st.avail_in = in_len;
            st.next_out = to;
            st.avail_out = room;
            z.member_ended = false;
            z.member_start = z.file_bytes - in_len;
            z.member_out = 0;
        }
        const uint32_t room = st.avail_out;
        const int status = isal_inflate(&st);
        z.member_out += room - st.avail_out;
        if (status != ISAL_DECOMP_OK) {
            *trouble = true;
            break;
        }
        if (st.block_state == ISAL_BLOCK_FINISH) {
            z.member_ended = true;
        } else if (st.avail_in == 0 && z.file_ended && st.avail_out == room) {
            *trouble = true; /* the data ends inside a member */
            break;
        }
    }
    return asked - st.avail_out;
}

/* Hands the decompression from ISA-L to zlib at the start of the member
 * being decoded, and lets zlib make again, and drop, the text ISA-L had
 * already made of it. A fault zlib meets there stays recorded. */
static void isal_hand_over(Inflater &z)
{
    delete z.isal;
    z.isal = nullptr;
    inflateReset(&z.zs);
    z.zs.avail_in = 0;
    z.offset = z.member_start;
    z.file_bytes = z.member_start;
    z.file_ended = false;
    z.member_ended = false;
    uint64_t skip = z.member_out;
    z.member_out = 0;
    unsigned char scratch[4096];
    while (skip > 0 && z.fault == Fault::None && !z.finished) {
        const size_t n = zlib_inflate_into(z, scratch, (size_t)std::min<uint64_t>(skip, sizeof scratch));
        if (n == 0)
            break;
        skip -= n;
    }
}
#endif

/* Decompresses into out up to want bytes (see zlib_inflate_into), with
 * ISA-L while it decodes cleanly, else with zlib. */
static size_t inflate_into(Inflater &z, unsigned char *out, size_t want)
{
#ifdef DRAVIK_HAVE_ISAL
    if (z.isal) {
        bool trouble = false;
        const size_t got = isal_inflate_into(z, out, want, &trouble);
        if (!trouble)
            return got;
        isal_hand_over(z);
        return got + zlib_inflate_into(z, out + got, want - got);
    }
#endif
    return zlib_inflate_into(z, out, want);
}

/* The worker: fills the free chunks of the ring in turn until the text
 * ends, a fault is met or it is told to stop. Its last chunk (possibly
 * empty) comes with done set. */
static void inflate_ahead(Inflater *z)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(z->m);
        z->taken.wait(lock, [z] { return z->stop || z->produced - z->consumed < kChunks; });
        if (z->stop)
            return;
        Chunk &c = z->chunks[z->produced % kChunks];
        lock.unlock();
        c.len = inflate_into(*z, c.data, z->chunk_cap); /* the chunk is the worker's until made */
        c.pos = 0;
        c.file_bytes = z->file_bytes;
        const bool last = z->fault != Fault::None || z->finished;
        lock.lock();
        z->produced++;
        z->done = last;
        lock.unlock();
        z->made.notify_one();
        if (last)
            return;
    }
}

/* Starts the worker of z, when decompressing ahead is on, more than one
 * processor is there and the file (of compressed_bytes) can be read by
 * offset and is larger than one block of its compressed input (z's
 * block); otherwise
 * (also when no thread or memory can be had) the scanner decompresses
 * itself. A file of one block decompresses in less time than starting a
 * thread and handing its text over takes. */
static void inflater_start_worker(Inflater &z, uint64_t compressed_bytes)
{
    if (!input_inflate_ahead || z.fd < 0 || std::thread::hardware_concurrency() < 2 ||
        compressed_bytes <= z.block_cap)
        return;
    /* no smaller than a page even for tiny blocks, so that handing over
     * a chunk stays rare against the work of making it */
    z.chunk_cap = std::clamp(input_block_size, kChunkMin, kChunkMax);
    for (Chunk &c : z.chunks)
        if (!(c.data = static_cast<unsigned char *>(std::malloc(z.chunk_cap))))
            return;
    try {
        z.worker = std::thread(inflate_ahead, &z);
        z.threaded = true;
    } catch (const std::exception &) { /* no thread: decompress in line */
    }
}

/* Prepares in to decompress f, a gzip file whose first two bytes, magic,
 * have just been read, and queues magic as the first compressed input. A
 * regular file is then read through a descriptor of its own, by offset,
 * so that a worker never touches f (its owner may close it before the
 * worker has stopped). False when memory is exhausted (in then has no
 * decompression state). */
static bool inflater_start(Input &in, FILE *f, const unsigned char magic[2])
{
    inflater_drop(in);
    Inflater *z = nullptr;
    try {
        z = new Inflater;
    } catch (const std::exception &) {
        return false;
    }
    z->block_cap = std::min(std::max(input_block_size, size_t(2)), kCompressedBlockMax);
    z->block = static_cast<unsigned char *>(std::malloc(z->block_cap));
    std::memset(&z->zs, 0, sizeof z->zs); /* zalloc, zfree, opaque: zlib's defaults */
    /* 15 + 16: the largest window, a gzip header and trailer expected */
    if (!z->block || inflateInit2(&z->zs, 15 + 16) != Z_OK) {
        std::free(z->block);
        delete z;
        return false;
    }
    in.inflater = z;
    z->file = f;
    std::memcpy(z->block, magic, 2);
    z->zs.next_in = z->block;
    z->zs.avail_in = 2;
    z->file_bytes = 2;
    struct stat st;
    off_t at = ftello(f);
    uint64_t compressed_bytes = UINT64_MAX; /* not known but for a regular file */
    if (at >= 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        z->fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
        z->offset = (uint64_t)at;
        compressed_bytes = (uint64_t)st.st_size;
    }
    z->member_start = at >= 2 ? (uint64_t)at - 2 : 0;
#ifdef DRAVIK_HAVE_ISAL
    /* ISA-L decodes files that zlib can decode again from any member's
     * start: those read by offset. Without its state zlib decodes. */
    if (z->fd >= 0 && at >= 2) {
        z->isal = new (std::nothrow) inflate_state;
        if (z->isal) {
            isal_inflate_init(z->isal);
            z->isal->crc_flag = ISAL_GZIP;
            z->isal->next_in = z->block;
            z->isal->avail_in = 2;
        }
    }
#endif
    inflater_start_worker(*z, compressed_bytes);
    return true;
}

/* Moves up to want bytes of text made by the worker to out, waiting only
 * when none is there yet; sets in.bytes_read to the compressed bytes read
 * for the last chunk used. Returns the bytes moved, 0 once the worker is
 * done and every chunk used up. */
static size_t take_chunks(Input &in, unsigned char *out, size_t want)
{
    Inflater &z = *in.inflater;
    size_t got = 0;
    while (got < want) {
        Chunk *c;
        {
            std::unique_lock<std::mutex> lock(z.m);
            if (got == 0)
                z.made.wait(lock, [&z] { return z.consumed < z.produced || z.done; });
            if (z.consumed == z.produced)
                break;
            c = &z.chunks[z.consumed % kChunks];
        }
        size_t n = std::min(want - got, c->len - c->pos);
        std::memcpy(out + got, c->data + c->pos, n);
        c->pos += n;
        got += n;
        in.bytes_read = c->file_bytes;
        if (c->pos == c->len) {
            {
                std::lock_guard<std::mutex> lock(z.m);
                z.consumed++;
            }
            z.taken.notify_one();
        }
    }
    return got;
}

/* True when no more text will come from in's decompression: the text ended
 * or a fault was met (fault then says which), and every byte made before
 * was taken. */
static bool inflater_over(Inflater &z)
{
    if (!z.threaded)
        return z.fault != Fault::None || z.finished;
    std::lock_guard<std::mutex> lock(z.m);
    return z.done && z.consumed == z.produced;
}

/* The next text of in's compressed file: up to want bytes to out. */
static size_t inflate_text(Input &in, unsigned char *out, size_t want)
{
    Inflater &z = *in.inflater;
    if (z.threaded)
        return take_chunks(in, out, want);
    if (z.fault != Fault::None || z.finished)
        return 0;
    size_t got = inflate_into(z, out, want);
    in.bytes_read = z.file_bytes;
    return got;
}

/* Reports that reading the input failed. */
static void report_read_error()
{
    Report r = reader_report(dravik::Rule::InputReadError, KO4DR_INTERNAL_SYSTEM_ERROR, 0,
                             "input in flex scanner failed\n");
    r.text("reading the input failed");
    reader_send(r);
}

/* Prints the message of the fault recorded for in. */
static void report_fault(const Input &in)
{
    const Inflater &z = *in.inflater;
    const char *name = lexer.file_name ? lexer.file_name : "";
    switch (z.fault) {
    case Fault::ReadError: report_read_error(); break;
    case Fault::Truncated: {
        Report r = reader_report(dravik::Rule::GzipTruncated, KO4DR_INTERNAL_SYSTEM_ERROR, 0,
                                 "dravik_parse: %s: compressed file is truncated (its %llu bytes "
                                 "end inside the compressed data); the read stops here\n",
                                 name, (unsigned long long)z.fault_at);
        r.text("compressed file is truncated (its %llu bytes end inside the compressed data); "
               "the read stops here",
               (unsigned long long)z.fault_at);
        reader_send(r);
        break;
    }
    case Fault::Corrupt: {
        Report r = reader_report(dravik::Rule::GzipCorrupt, KO4DR_INTERNAL_SYSTEM_ERROR, 0,
                                 "dravik_parse: %s: compressed file is corrupt at byte %llu (%s); "
                                 "the read stops here\n",
                                 name, (unsigned long long)z.fault_at, z.detail);
        r.text("compressed file is corrupt at byte %llu (%s); the read stops here",
               (unsigned long long)z.fault_at, z.detail);
        reader_send(r);
        break;
    }
    case Fault::NoMemory:
    case Fault::None: break;
    }
}

/* ---- Reading ------------------------------------------------------------ */

/* The text buffer that the plain file f needs: a block, or less for a
 * regular file smaller than that (its size and a byte more, so that the
 * first refill reads it all and sees its end; one that grew meanwhile
 * makes the buffer grow as a long token does). */
static size_t plain_text_capacity(FILE *f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        (uint64_t)st.st_size >= input_block_size)
        return input_block_size;
    return (size_t)st.st_size + 1;
}

Refill input_attach(Input &in, FILE *f)
{
    in.file = f;
    in.eof = f == nullptr;
    in.bytes_read = 0;
    in.head_len = 0;
    in.cr_held = false;
    /* A buffer much larger than a block (left by a long token) is given
     * back, so one long token does not keep its memory for later reads. */
    if (in.buf && in.cap > 2 * input_block_size) {
        free_buffer(in);
        in.cap = 0;
    }
    /* The kind of file shows in its first two bytes, read here; a file
     * that cannot be read fails again, and is reported, at the first
     * refill (the stream's error indicator stays set). */
    unsigned char head[2];
    size_t n = f ? std::fread(head, 1, 2, f) : 0;
    const bool compressed = n == 2 && head[0] == 0x1f && head[1] == 0x8b;
    if (!input_reserve(in, f && !compressed ? plain_text_capacity(f) : input_block_size)) {
        inflater_drop(in);
        in.eof = true;
        in.cur = in.end = nullptr;
        return Refill::NoMemory;
    }
    in.cur = in.end = in.buf;
    std::memset(in.end, 0, 1 + kInputPadding);
    if (!f) {
        inflater_drop(in);
        return Refill::More;
    }
    in.bytes_read = n;
    if (compressed) {
        if (!inflater_start(in, f, head)) {
            in.eof = true;
            return Refill::NoMemory;
        }
        return Refill::More;
    }
    inflater_drop(in);
    std::memcpy(in.head, head, n);
    in.head_len = n;
    return Refill::More;
}

/* Ends in after a failure, leaving the kept bytes at the buffer's start. */
static Refill input_fail(Input &in, size_t kept, const char *&keep, Refill result)
{
    in.eof = true;
    in.cur = in.buf;
    in.end = in.buf + kept;
    std::memset(in.end, 0, 1 + kInputPadding);
    keep = in.buf;
    return result;
}

/* Leaves out of the n bytes at text each carriage return that directly
 * precedes a line feed; returns the bytes kept. */
static size_t drop_cr_before_lf(char *text, size_t n)
{
    char *cr = static_cast<char *>(std::memchr(text, '\r', n));
    if (!cr)
        return n;
    char *out = cr;
    for (const char *p = cr; p < text + n; p++)
        if (!(*p == '\r' && p + 1 < text + n && p[1] == '\n'))
            *out++ = *p;
    return (size_t)(out - text);
}

Refill input_refill(Input &in, const char *&keep)
{
    if (in.eof || !in.file)
        return Refill::End;
    size_t kept = (size_t)(in.end - keep);
    size_t keep_off = (size_t)(keep - in.buf); /* the buffer may move */
    /* room for at least two bytes: a held carriage return and one more */
    if ((kept > in.cap / 2 || in.cap - kept < 2) && !input_reserve(in, std::max<size_t>(2 * in.cap, 2)))
        return Refill::NoMemory;
    std::memmove(in.buf, in.buf + keep_off, kept);
    const size_t held = in.cr_held ? 1 : 0;
    if (held)
        in.buf[kept] = '\r';
    in.cr_held = false;
    size_t want = in.cap - kept - held; /* fill the buffer: at least half of it */
    char *to = in.buf + kept + held;
    size_t got = 0;
    if (Inflater *z = in.inflater) {
        got = inflate_text(in, reinterpret_cast<unsigned char *>(to), want);
        if (inflater_over(*z)) {
            if (z->fault == Fault::None) {
                in.eof = true;
            } else if (got == 0) { /* the text before the fault has been scanned */
                report_fault(in);
                return input_fail(in, kept, keep,
                                  z->fault == Fault::NoMemory ? Refill::NoMemory : Refill::Failed);
            }
        }
    } else {
        /* the bytes read at attach come first */
        size_t head = std::min(in.head_len, want);
        std::memcpy(to, in.head, head);
        std::memmove(in.head, in.head + head, in.head_len - head);
        in.head_len -= head;
        got = head;
        if (got < want) {
            size_t read = std::fread(to + got, 1, want - got, in.file);
            in.bytes_read += read;
            got += read;
            if (got < want) {
                if (std::ferror(in.file)) {
                    report_read_error();
                    return input_fail(in, kept, keep, Refill::Failed);
                }
                in.eof = true;
            }
        }
    }
    const bool read_some = got > 0;
    got = drop_cr_before_lf(in.buf + kept, held + got);
    if (!in.eof && got > 0 && in.buf[kept + got - 1] == '\r') {
        in.cr_held = true; /* a line feed may come next */
        got--;
    }
    in.cur = in.buf; /* scanning goes on from the kept bytes */
    in.end = in.buf + kept + got;
    std::memset(in.end, 0, 1 + kInputPadding);
    keep = in.buf;
    return read_some || got > 0 ? Refill::More : Refill::End;
}

FILE *open_readable(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

FILE *open_regular(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::fopen(path, "r");
}

void input_release(Input &in)
{
    inflater_drop(in);
    free_buffer(in);
    in = Input{};
}

/* ---- Include search ---------------------------------------------------- */

static bool file_exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

static bool is_pad(char c) { return c == '"' || c == ' ' || c == '\t'; }

std::string resolve_include_path(std::string_view name)
{
    size_t first = 0;
    while (first < name.size() && is_pad(name[first]))
        first++;
    size_t last = name.size();
    while (last > first + 1 && is_pad(name[last - 1]))
        last--;
    std::string stripped(name.substr(first, last - first));
    if (file_exists(stripped))
        return stripped;
    const char *search = std::getenv("DRAVIK_PARSER_SEARCH_PATH");
    if (!search)
        return stripped;
    std::string_view rest(search);
    for (;;) {
        size_t colon = rest.find(':');
        std::string_view element = rest.substr(0, colon);
        if (!element.empty() && (element.back() == '/' || element.back() == '\\'))
            element.remove_suffix(1);
        std::string candidate;
        candidate.reserve(element.size() + 1 + stripped.size());
        candidate.append(element).append("/").append(stripped);
        if (file_exists(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return stripped;
}

} // namespace dravik::reader
