/*
 * Feeds files or in-memory bytes to xt_read, captures the output of xt_save in a string, and walks
 * the node store by index to count or check topology. The reading helpers append to whatever store
 * is current, so the caller prepares it with xt_init_store and releases it afterwards. Saving goes
 * through the file-level g_sink, which holds the target string only for the length of one save. A
 * partial save and read back chains these steps and leaves the newly read store behind in place of
 * the old one.
 */
#include "Helpers.h"

#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtIo.h"
#include "transmit/XtNodes.h"

namespace xttest {
namespace {

// Non-null only between the two osd_SetWriteFunction calls of SaveText; the string belongs to
// SaveText's caller.
std::string* g_sink = nullptr;

// Has the shape of fwrite. Returning the full count reports a complete write, and the stream
// argument is ignored because the bytes go to g_sink.
std::size_t Collect(const void* data, std::size_t size, std::size_t count, std::FILE*) {
  g_sink->append(static_cast<const char*>(data), size * count);
  return count;
}

std::FILE* Open(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return platform::OpenFile(std::string(utf8.begin(), utf8.end()), "rb");
}

}  // namespace

int ReadFile(const std::filesystem::path& path, bool header) {
  std::FILE* stream = Open(path);
  // 1000 marks a file that could not be opened; xt_read was not called then.
  if (!stream) return 1000;
  return xt_read(stream, header ? 1 : 0, 1);
}

int ReadBytes(std::string_view bytes, int record_references) {
  // Both statics last for the whole test process, so calls share one folder and get names of their
  // own: input0.bin, input1.bin and so on.
  static testsupport::ScratchFolder scratch;
  static int counter = 0;
  auto path = scratch.Path() / ("input" + std::to_string(counter++) + ".bin");
  {
    // The inner block closes the writer, which flushes the bytes to disk before the same path is
    // opened for reading.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::FILE* stream = Open(path);
  if (!stream) return 1000;
  int status = xt_read(stream, 0, record_references);
  std::filesystem::remove(path);
  return status;
}

int SaveText(std::string& out, int format) {
  out.clear();
  g_sink = &out;
  osd_SetWriteFunction(Collect);
  int status = xt_save(format, "", 1);
  // The write function is reset before g_sink is, so Collect is not installed while the sink is
  // null.
  osd_SetWriteFunction(nullptr);
  g_sink = nullptr;
  return status;
}

int SaveReachableAndReadBack(int root, std::string& saved) {
  xt_mark_reachable_nodes(root, 1);
  xt_clear_preamble();
  if (const int status = SaveText(saved); status != 0) return status;
  // The store can go now because the text lives in `saved`. Reading into a store that still holds
  // nodes would shift the new indexes.
  xt_free_store();
  xt_init_store();
  return ReadBytes(saved);
}

TopologyCounts CountTopology(std::uint64_t body_index) {
  std::unordered_set<std::uint64_t> faces, edges, vertices, fins, shells;
  const XtBody* body = XtGet<XtBody>(body_index);
  if (!body) return {};
  std::vector<std::uint64_t> shell_list;
  auto add_shells = [&](std::uint64_t first) {
    // The insertion doubles as the end test: index 0 ends the chain, and so does an index already
    // in the set, which keeps a cyclic chain from looping.
    for (std::uint64_t s = first; s && shells.insert(s).second;) {
      const XtShell* shell = XtGet<XtShell>(s);
      if (!shell) break;
      shell_list.push_back(s);
      s = shell->next;
    }
  };
  std::unordered_set<std::uint64_t> regions;
  for (std::uint64_t r = body->region; r && regions.insert(r).second;) {
    const XtRegion* region = XtGet<XtRegion>(r);
    if (!region) break;
    add_shells(region->shell);
    r = region->next;
  }
  // The body's own shell is followed only when the region chain gave no index.
  if (regions.empty()) add_shells(body->shell);
  for (std::uint64_t s : shell_list) {
    const XtShell* shell = XtGet<XtShell>(s);
    for (std::uint64_t f = shell->face; f && faces.insert(f).second;) {
      const XtFace* face = XtGet<XtFace>(f);
      if (!face) break;
      std::unordered_set<std::uint64_t> loops;
      for (std::uint64_t l = face->loop; l && loops.insert(l).second;) {
        const XtLoop* loop = XtGet<XtLoop>(l);
        if (!loop) break;
        // For a ring 1, 2, 3, 1 the second insertion of 1 fails and ends the walk with three fins.
        for (std::uint64_t n = loop->fin; n && fins.insert(n).second;) {
          const XtFin* fin = XtGet<XtFin>(n);
          if (!fin) break;
          if (fin->edge) edges.insert(fin->edge);
          if (fin->vertex) vertices.insert(fin->vertex);
          n = fin->forward;
        }
        l = loop->next;
      }
      f = face->next;
    }
    for (std::uint64_t e = shell->edge; e && edges.insert(e).second;) {
      const XtEdge* edge = XtGet<XtEdge>(e);
      e = edge ? edge->next : 0;
    }
    if (shell->vertex) vertices.insert(shell->vertex);
  }
  return {static_cast<int>(faces.size()), static_cast<int>(edges.size()), static_cast<int>(vertices.size()),
          static_cast<int>(fins.size())};
}

int UnresolvedTopologyPointers() {
  int unresolved = 0;
  auto check = [&](std::initializer_list<XtPtr> pointers) {
    for (XtPtr p : pointers) {
      // 0 is a null pointer and no miss. Two fields naming the same absent index count as two.
      if (p != 0 && xt_get_node(p) == nullptr) ++unresolved;
    }
  };
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    if (const auto* n = XtAs<XtBody>(record))
      check({n->shell, n->region, n->edge, n->vertex, n->next, n->previous, n->owner, n->attribute_chains});
    if (const auto* n = XtAs<XtRegion>(record)) check({n->body, n->next, n->previous, n->shell});
    if (const auto* n = XtAs<XtShell>(record))
      check({n->body, n->next, n->face, n->edge, n->vertex, n->region});
    if (const auto* n = XtAs<XtFace>(record)) check({n->next, n->previous, n->loop, n->shell, n->surface});
    if (const auto* n = XtAs<XtLoop>(record)) check({n->fin, n->face, n->next});
    if (const auto* n = XtAs<XtFin>(record))
      check({n->loop, n->forward, n->backward, n->vertex, n->other, n->edge, n->curve});
    if (const auto* n = XtAs<XtEdge>(record)) check({n->fin, n->previous, n->next, n->curve});
    if (const auto* n = XtAs<XtVertex>(record)) check({n->fin, n->previous, n->next, n->point});
    if (const auto* n = XtAs<XtPoint>(record)) check({n->owner, n->next, n->previous});
  }
  return unresolved;
}

}  // namespace xttest
