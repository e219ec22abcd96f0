// usage.cpp -- the counts of a sample, taken from the engine's own account of each word it
// gives. A fixed tag is prepared afresh for every maxim, and referred to or not: its words
// count only where its prepared text was given into the maxim's own passes.
#include "sample/usage.h"

#include "sample/events.h"

namespace zopdic {
namespace {

// Runs as a fixed tag's preparation begins. Emptying the tag's list keeps words from an earlier
// maxim's preparation from being counted again.
void OnFixedTag(void* context, const zop::Tag& tag) {
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  u.preparing = &tag;
  u.prepared[&tag].clear();
  // The observer that was in place before still gets each event; it, or any one of its callbacks,
  // may be null.
  if (u.next && u.next->fixed_tag) u.next->fixed_tag(u.next->context, tag);
}

void OnPass(void* context, int32_t pass, bool final) {
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  // Without this reset, words of the maxim's own passes would land in the list of the last fixed
  // tag prepared.
  if (final) u.preparing = nullptr;  // the maxim's own passes
  if (u.next && u.next->pass) u.next->pass(u.next->context, pass, final);
}

void OnGiven(void* context, std::string_view name, const zop::Tag& tag, const zop::Word* word,
             std::string_view text) {
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  if (word) {
    // The word's index is its distance from the start of the tag list's array, so word must point
    // into that array.
    const uint32_t index = static_cast<uint32_t>(word - u.state->tag_list.words.get());
    (u.preparing ? u.prepared[u.preparing] : u.given).push_back(index);
  } else if (!u.preparing) {
    // A null word means prepared text was given. The tag is added once per giving, so repeats in
    // the list carry the count.
    u.fixed.push_back(&tag);
  }
  if (u.next && u.next->given) u.next->given(u.next->context, name, tag, word, text);
}

void OnDeferred(void* context, std::string_view name) {
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  if (u.next && u.next->deferred) u.next->deferred(u.next->context, name);
}

void OnReported(void* context, const char* message) {
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  if (u.next && u.next->reported) u.next->reported(u.next->context, message);
}

void Count(SampleUsage& u, uint32_t index) {
  if (index < u.words.size()) ++u.words[index];
}

// A maxim ends: what it was given counts when it was made.
bool TakeCounted(void* context, uint64_t number, const char* text, size_t length) {
  // If fixed tag T was prepared from words 4 and 7 and its text was given twice, T stands twice in
  // fixed, and words 4 and 7 each rise by 2.
  SampleUsage& u = *static_cast<SampleUsage*>(context);
  if (text) {
    if (u.words.empty()) u.words.assign(static_cast<size_t>(u.state->tag_list.word_count), 0);
    for (uint32_t index : u.given) Count(u, index);
    for (const zop::Tag* tag : u.fixed) {
      auto it = u.prepared.find(tag);
      if (it == u.prepared.end()) continue;
      for (uint32_t index : it->second) Count(u, index);
    }
    ++u.made;
  }
  // Cleared for an unmade maxim too, or its words would count towards the next one made.
  u.given.clear();
  u.fixed.clear();
  // Without a taker from the caller the answer is true; otherwise the caller's own answer is
  // passed back.
  return !u.take || u.take(u.context, number, text, length);
}

}  // namespace

SampleEnd CountUsage(zop::EngineState& state, const char* path, const SampleOptions& options,
                     SampleLoop& loop, SampleUsage& usage) {
  // The observer and taker already in place are saved before being replaced, since the callbacks
  // forward to them, and are put back once sampling returns.
  SampleUsage& u = usage;
  u.state = &state;
  u.next = state.observer;
  u.observer = zop::ExpansionObserver{};
  u.observer.context = &u;
  u.observer.fixed_tag = OnFixedTag;
  u.observer.pass = OnPass;
  u.observer.given = OnGiven;
  u.observer.deferred = OnDeferred;
  u.observer.reported = OnReported;
  state.observer = &u.observer;
  u.take = loop.take;
  u.context = loop.context;
  loop.take = TakeCounted;
  loop.context = &u;
  const SampleEnd end = SampleMaxims(state, path, options, loop);
  loop.take = u.take;
  loop.context = u.context;
  state.observer = u.next;
  // When no maxim was made the table is still empty; filling it with zeros lets the loaded tags be
  // reported with zero counts.
  if (u.words.empty() && end != SampleEnd::kNotLoaded) {
    u.words.assign(static_cast<size_t>(state.tag_list.word_count), 0);
  }
  u.prepared.clear();
  return end;
}

TagUsage UsageOfTag(const DicScan& scan, const SampleUsage& usage, uint32_t t) {
  TagUsage figures;
  const TagLine& tag = scan.tags[t];
  // The second bound gives zero figures when the table is empty. Word counts of 3, 0 and 2 give
  // count 5 and used 2.
  for (uint32_t w = tag.word_begin; w < tag.word_end && w < usage.words.size(); ++w) {
    figures.count += usage.words[w];
    figures.used += usage.words[w] > 0;
  }
  return figures;
}

void AppendUsageEvent(std::string& out, const DicScan& scan, const SampleUsage& usage,
                      uint64_t maxims) {
  out += "{\"kind\":\"usage\",\"maxims\":" + std::to_string(maxims) +
         ",\"made\":" + std::to_string(usage.made) + ",\"words\":[";
  bool first = true;
  // One index serves both tables, which relies on the scan listing words in the tag list's order.
  for (size_t w = 0; w < usage.words.size() && w < scan.words.size(); ++w) {
    if (usage.words[w] == 0) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"line\":" + std::to_string(scan.words[w].line) +
           ",\"count\":" + std::to_string(usage.words[w]) + '}';
  }
  out += "],\"tags\":[";
  first = true;
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    const TagLine& tag = scan.tags[t];
    // An empty table leaves the tags array empty.
    if (!tag.valid || usage.words.empty()) continue;
    const TagUsage figures = UsageOfTag(scan, usage, t);
    if (!first) out += ',';
    first = false;
    out += "{\"tag\":";
    AppendSjisJson(out, NameOf(scan.names, tag.name));
    out += ",\"line\":" + std::to_string(tag.line) + ",\"count\":" + std::to_string(figures.count) +
           ",\"used\":" + std::to_string(figures.used) +
           ",\"words\":" + std::to_string(tag.word_end - tag.word_begin) + '}';
  }
  out += "]}";
}

}  // namespace zopdic
