/*
 * Builds the app's table of texts as a JSON object from a fixed list of rows. A row pairs a lookup
 * key with an English and an Indonesian text, and one loop turns the rows into entries, so row
 * order becomes the order of the document. Nothing is read from disk or kept between calls: each
 * call returns a fresh table that the caller owns.
 */
#include "content/localization.h"

#include <array>

namespace dp::content {

// A new text needs only a new row, since the array takes its size from its initializer and the
// loop visits whatever is there.
nlohmann::ordered_json LocalizationTable() {
  struct Row {
    // Must be unique among the rows. A second row with the same term would silently replace the
    // texts of the first, at the first one's place in the order.
    const char* term;
    const char* english;
    // Every row has to give both texts: a pointer left out would be null, and no JSON string can
    // be made from that.
    const char* indonesian;
  };
  // Terms are the keys the app looks up, spelled as the app spells them; the
  // texts shown may read better than the term.
  constexpr std::array kRows = {
      Row{"Finish Editing", "Finish editing first", "Selesaikan pengeditan dulu"},
      Row{"Cannot edit while recording.", "Cannot edit while recording.", "Tidak bisa mengedit saat merekam."},
      Row{"Cannot edit while playing song.", "Cannot edit while a song is playing.",
          "Tidak bisa mengedit saat lagu diputar."},
      Row{"Cannot open kit while recording.", "Cannot open kits while recording.",
          "Tidak bisa membuka kit saat merekam."},
      Row{"Cannot open kit while playing song.", "Cannot open kits while a song is playing.",
          "Tidak bisa membuka kit saat lagu diputar."},
      Row{"Reward ads failed", "The video was not finished, nothing was unlocked",
          "Video belum selesai, tidak ada yang terbuka"},
      Row{"Reward ads not ready", "The video is not ready yet, try again soon", "Video belum siap, coba lagi nanti"},
      Row{"Name cannot empty!", "The name cannot be empty!", "Nama tidak boleh kosong!"},
      Row{"File not support", "File not supported", "File tidak didukung"},
      Row{"File error", "File error", "File rusak"},
      Row{"The new kit cannot be made", "The new kit cannot be made", "Kit baru tidak bisa dibuat"},
      Row{"The kit cannot be saved", "The kit cannot be saved", "Kit tidak bisa disimpan"},
      Row{"The kit cannot be deleted", "The kit cannot be deleted", "Kit tidak bisa dihapus"},
      Row{"The kit cannot be shared", "The kit cannot be shared", "Kit tidak bisa dibagikan"},
      Row{"The song cannot be played", "The song cannot be played", "Lagu tidak bisa diputar"},
      Row{"Audio not support", "Audio format not supported", "Format audio tidak didukung"},
      Row{"Please wait", "Please wait", "Mohon tunggu"},
      Row{"Donwload data error", "Download failed", "Gagal mengunduh data"},
      Row{"Downloading data", "Downloading data", "Mengunduh data"},
      Row{"Playing song", "Playing song", "Memutar lagu"},
      Row{"Songs", "Songs", "Lagu"},
      Row{"Midi", "MIDI", "MIDI"},
      Row{"Recorded", "Recordings", "Rekaman"},
      Row{"My Kits", "My Kits", "Kit Saya"},
      Row{"Kit List", "Kit List", "Daftar Kit"},
      Row{"New Kit", "New Kit", "Kit Baru"},
      Row{"Download", "Download", "Unduh"},
      Row{"Used", "Used", "Dipakai"},
      Row{"Use", "Use", "Pakai"},
      Row{"Delete", "Delete", "Hapus"},
      Row{"Share", "Share", "Bagikan"},
      Row{"Sound Packs", "Sound Packs", "Paket Suara"},
      Row{"Kits", "Kits", "Kit"},
      Row{"The data folder cannot be written", "The data folder cannot be written", "Folder data tidak bisa ditulis"},
      Row{"Some files could not be installed", "Some files could not be installed",
          "Beberapa file tidak bisa dipasang"},
      Row{"The default kit could not be read and was restored", "The default kit could not be read and was restored",
          "Kit bawaan tidak terbaca dan telah dipulihkan"},
      Row{"The kit cannot be read", "The kit cannot be read", "Kit tidak bisa dibaca"},
      Row{"Kit shared", "The kit was saved", "Kit telah disimpan"},
      Row{"Kit imported", "The kit was imported", "Kit telah diimpor"},
      Row{"Record exported", "The recording was exported", "Rekaman telah diekspor"},
  };
  // Starting from an object rather than a default value, which is null, keeps the result "{}" even
  // with no rows.
  nlohmann::ordered_json table = nlohmann::ordered_json::object();
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array: the
  // row for "Midi" adds "Midi": {"English": "MIDI", "Indonesian": "MIDI"}.
  for (const Row& row : kRows) table[row.term] = {{"English", row.english}, {"Indonesian", row.indonesian}};
  return table;
}

}  // namespace dp::content
