#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dp {

// One sound pack of the sound picker: a folder of WAV files in the data
// folder, installed with the app or downloaded from the content server.
struct ItemSoundPack {
  std::string id;    // names its list item, its icon and its stored flags
  std::string name;  // shown in the list
  std::string path;  // data folder + the table's folder, ending with "/"
  bool downloaded = false;
  bool locked = false;
  std::string url;  // the archive's file name on the server; empty when installed
};

// A row of the pack table: id, name, folder under the data folder, archive.
struct SoundPackRow {
  std::string_view id;
  std::string_view name;
  std::string_view folder;
  std::string_view archive;  // empty: installed with the app
};

// The packs in list order: four installed, then the downloadable ones. The
// archive of "K_Rampak" really is named with a blank and capitals.
inline constexpr std::array<SoundPackRow, 28> kSoundPackTable{{
    {"Drum", "Drum", "/sounds/drum/", ""},
    {"EDM Drum", "EDM Drum", "/sounds/edm drum/", ""},
    {"Crash", "Crash", "/sounds/crash/", ""},
    {"Tambourine", "Tambourine", "/sounds/tambourine/", ""},
    {"Kendang", "Kendang", "/sounds/kendang/", "kendang.zip"},
    {"Drum Kendang", "Drum Kendang", "/sounds/drumkendang/", "drum_kendang.zip"},
    {"Kendang Jaranan", "Kendang Jaranan", "/sounds/kendangjaranan/", "kendang_jaranan.zip"},
    {"Kendang Sunda", "Kendang Sunda", "/sounds/kendangsunda/", "kendang_sunda.zip"},
    {"Ketipung", "Ketipung", "/sounds/ketipung/", "ketipung.zip"},
    {"K_Jaipong", "Kendang Jaipong", "/sounds/kjaipong/", "kjaipong.zip"},
    {"K_Jawa", "Kendang Jawa", "/sounds/kjawa/", "kjawa.zip"},
    {"K_KetDutPlo", "Ketipung Dangdut Koplo", "/sounds/ketdutplo/", "ketdutplo.zip"},
    {"K_Monata", "Kendang Monata", "/sounds/kmonata/", "kmonata.zip"},
    {"K_Bajidor", "Kendang Bajidor", "/sounds/kbajidor/", "kbajidor.zip"},
    {"K_Japlo", "Jaipong Koplo", "/sounds/kjaplo/", "kjaplo.zip"},
    {"K_Rampak", "Kendang Rampak", "/sounds/krampak/", "Kendang Rampak.zip"},
    {"Rebana", "Rebana", "/sounds/rebana/", "rebana.zip"},
    {"Angklung", "Angklung", "/sounds/angklung/", "angklung.zip"},
    {"Flute", "Flute", "/sounds/flute/", "flute.zip"},
    {"Pianika", "Pianika", "/sounds/pianika/", "pianika.zip"},
    {"Saxophone", "Saxophone", "/sounds/saxophone/", "saxophone.zip"},
    {"Peking", "Peking", "/sounds/peking/", "peking.zip"},
    {"Saron", "Saron", "/sounds/saron/", "saron.zip"},
    {"Bonang", "Bonang", "/sounds/bonang/", "bonang.zip"},
    {"Senggak", "Senggak", "/sounds/senggak/", "senggak.zip"},
    {"Kenong", "Kenong", "/sounds/kenong/", "kenong.zip"},
    {"Darbuka", "Darbuka", "/sounds/darbuka/", "darbuka.zip"},
    {"Hadroh", "Hadroh", "/sounds/hadroh/", "hadroh.zip"},
}};

}  // namespace dp
