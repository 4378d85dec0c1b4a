// Transmit fixtures of the attribute and session tests: attribute nodes spelt field by field,
// and a body of one loopless face on a sphere (a solid) or a plane (a sheet).
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"

namespace convtest {

// Attribute nodes numbered from 100, written after the body.
class AttributeNodes {
 public:
  // ATT_DEF_ID and ATTRIB_DEF of `identifier`; the ATTRIB_DEF's index.
  int Definition(const std::string& identifier) {
    const int id = next_++, def = next_++;
    e_.Type(79).Int(static_cast<int>(identifier.size())).Pointer(id).Text(identifier);
    DefinitionNode(def, id);
    return def;
  }
  // A definition whose identifier pointer names the definition itself (a node of the wrong type).
  int BrokenDefinition() {
    const int def = next_++;
    DefinitionNode(def, def);
    return def;
  }
  int Reals(std::initializer_list<double> values) {
    const int index = next_++;
    e_.Type(83).Int(static_cast<int>(values.size())).Pointer(index);
    for (double v : values)
      e_.Real(v);
    return index;
  }
  int Chars(const std::string& text) {
    const int index = next_++;
    e_.Type(84).Int(static_cast<int>(text.size())).Pointer(index).Text(text);
    return index;
  }
  int Unicode(const std::u16string& text) {
    const int index = next_++;
    e_.Type(98).Int(static_cast<int>(text.size())).Pointer(index);
    for (char16_t unit : text)
      e_.Short(unit);
    return index;
  }
  struct Attribute {
    int definition;
    std::vector<int> fields;
  };
  // A chain of ATTRIBUTE nodes owned by `owner`; its head. With `cycle` the last one leads
  // back to the first.
  int Chain(int owner, const std::vector<Attribute>& chain, bool cycle = false) {
    const int first = next_;
    next_ += static_cast<int>(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const int index = first + static_cast<int>(i);
      const int following = i + 1 < chain.size() ? index + 1 : (cycle ? first : 0);
      e_.Type(81).Int(static_cast<int>(chain[i].fields.size())).Pointer(index).Int(index);
      e_.Pointer(chain[i].definition).Pointer(owner).Pointer(following).Pointer(i == 0 ? 0 : index - 1);
      e_.Pointer(0).Pointer(0);
      for (int f : chain[i].fields)
        e_.Pointer(f);
    }
    return first;
  }
  const std::string& Bytes() const { return e_.Bytes(); }

 private:
  // An ATTRIB_DEF: next, identifier, type id, eight actions, field names, 14 legal owners, one
  // field type.
  void DefinitionNode(int def, int identifier) {
    e_.Type(80).Int(1).Pointer(def).Pointer(0).Pointer(identifier).Int(8001);
    for (int i = 0; i < 8; ++i)
      e_.Byte(0);
    e_.Pointer(0);
    for (int i = 0; i < 14; ++i)
      e_.Logical(true);
    e_.Byte(3);
  }
  xtenc::Encoder e_{xtenc::Layout::Text};
  int next_ = 100;
};

struct Heads {
  int body = 0, face = 0;
  int edge = -1;  // a sheet only: -1 a loopless face, else a disc bounded by a ring EDGE with
                  // these attributes (LOOP base+5, FIN base+6, EDGE base+7, CIRCLE base+8)
};

// Schema 28101 without a base: BODY `base`, REGION base+1, SHELL base+2, one loopless FACE
// base+3 on SURFACE base+4: a sphere of radius 0.0005 about (x, 0, 0) for a solid, the plane
// z = 0 for a sheet.
inline void WriteOneFaceBody(xtenc::Encoder& e, int base, bool solid, Heads heads, double x = 0.0) {
  const int body = base, region = base + 1, shell = base + 2, face = base + 3, surface = base + 4;
  e.Type(12).Pointer(body).Int(50).Pointer(heads.body).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0);
  e.Byte(solid ? 1 : 3).Byte(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(region).Pointer(0).Pointer(0);
  e.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  e.Type(19).Pointer(region).Int(region).Pointer(0).Pointer(body).Pointer(0).Pointer(0).Pointer(shell);
  e.Char(solid ? 'S' : 'V').Pointer(body);
  e.Type(13).Pointer(shell).Int(shell).Pointer(0).Pointer(body).Pointer(0).Pointer(face).Pointer(0).Pointer(
      0);
  e.Pointer(region).Pointer(0);
  const bool disc = !solid && heads.edge >= 0;
  const int loop = base + 5, fin = base + 6, edge = base + 7, circle = base + 8;
  // FACE: id, attributes, tolerance, next, previous, loop, shell
  e.Type(14).Pointer(face).Int(face).Pointer(heads.face).Null().Pointer(0).Pointer(0);
  e.Pointer(disc ? loop : 0).Pointer(shell);
  e.Pointer(surface).Char('+').Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Type(solid ? 53 : 50).Pointer(surface).Int(surface).Pointer(0).Pointer(face).Pointer(0).Pointer(0);
  e.Pointer(0).Char('+');
  if (solid) {
    for (double v : {x, 0.0, 0.0, 0.0005, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
      e.Real(v);
  } else {
    for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
      e.Real(v);
  }
  if (!disc) return;
  e.Type(15).Pointer(loop).Int(loop).Pointer(0).Pointer(fin).Pointer(face).Pointer(0);
  // attributes, loop, forward, backward, vertex, other, edge, curve, next at vertex, sense
  e.Type(17).Pointer(fin).Pointer(0).Pointer(loop).Pointer(fin).Pointer(fin).Pointer(0).Pointer(0).Pointer(
      edge);
  e.Pointer(0).Pointer(0).Char('+');
  e.Type(16)
      .Pointer(edge)
      .Int(edge)
      .Pointer(heads.edge)
      .Null()
      .Pointer(fin)
      .Pointer(0)
      .Pointer(0)
      .Pointer(circle);
  e.Pointer(0).Pointer(0).Pointer(shell);
  e.Type(31).Pointer(circle).Int(circle).Pointer(0).Pointer(edge).Pointer(0).Pointer(0).Pointer(0).Char('+');
  for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.001})
    e.Real(v);
}

// A file of one such body as node 1 and its attribute nodes.
inline std::string OneFaceBody(bool solid, Heads heads, const AttributeNodes& attributes) {
  xtenc::Encoder e(xtenc::Layout::Text);
  e.Preamble("SCH_2810100_28101");
  WriteOneFaceBody(e, 1, solid, heads);
  e.Raw(attributes.Bytes());
  return e.Terminator().Bytes();
}

// Writes `bytes` to a scratch file and reads it into the node store; xt_read's status.
inline int ReadTransmitBytes(const std::string& bytes) {
  static testsupport::ScratchFolder scratch;
  const auto path = scratch.Path() / "fixture.x_t";
  std::ofstream(path, std::ios::binary) << bytes;
  std::FILE* stream = std::fopen(path.string().c_str(), "rb");
  return stream != nullptr ? xt_read(stream, 0, 1) : -1000;
}

}  // namespace convtest
