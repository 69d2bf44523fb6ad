#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "library/File.h"

namespace ZKR {

// Every object file starts with these five characters (the terminating NUL is
// neither written nor compared).
inline constexpr char magic_number[] = "ZKRMN";
inline constexpr std::size_t magic_number_length = sizeof(magic_number) - 1;

// Root of the container hierarchy: a type name and a binary save/load through
// a File. The file header is the magic number and the length-prefixed
// serialization type name; classes with data write their payload after it.
class Object {
public:
   virtual std::string getTypeVirtual() const { return "Object"; }

   virtual std::string getSerializationTypeVirtual() const { return "Object"; }

   // Writes the header. False, after a message on standard error, when the
   // file cannot take it: not open, failed before, or failing while written
   // (a full disk, a file opened only for reading).
   virtual bool save(File& file) const { return writeHeader(file) && finishWriting(file); }

   virtual bool load(File& file) { return loadHeader(file); }

   virtual bool boundLoad(File& file) { return load(file); }

   virtual ~Object() = default;

protected:
   // Writes the header, unflushed. Derived classes call this directly (not
   // through the virtual save), write their payload and then finishWriting().
   // False, after a message, when the file is not open or has failed before,
   // since nothing written to it would arrive; nothing is written then.
   bool writeHeader(File& file) const {
      if (!file.is_open()) {
         std::cerr << "Error: The file is not open, so nothing can be saved to it." << std::endl;
         return false;
      }
      if (!file.good()) {
         std::cerr
             << "Error: The file is in a failed state (after an earlier error or at its end), "
                "so nothing can be saved to it."
             << std::endl;
         return false;
      }
      const std::string name = getSerializationTypeVirtual();
      const std::int32_t length = static_cast<std::int32_t>(name.size());
      file.write(magic_number, magic_number_length);
      file.write(reinterpret_cast<const char*>(&length), sizeof(length));
      if (length != 0)
         file.write(name.data(), length);
      return true;
   }

   // Flushes what was written, so that a failure of the device shows now, and
   // reports it. True when every byte reached the file.
   static bool finishWriting(File& file) {
      file.flush();
      if (!file.fail())
         return true;
      std::cerr << "Error: The file could not be written (the disk may be full, or the file is "
                   "open only for reading); the saved object is incomplete."
                << std::endl;
      return false;
   }

   // Reads and checks the header. Derived classes call this directly (not
   // through the virtual load) before they read their payload.
   bool loadHeader(File& file) const {
      if (!file.is_open()) {
         std::cerr << "Error: The file is not open, so nothing can be loaded from it." << std::endl;
         return false;
      }
      char magic[magic_number_length];
      file.read(magic, magic_number_length);
      const std::size_t got = static_cast<std::size_t>(file.gcount());
      if (std::memcmp(magic, magic_number, got) != 0) {
         std::cout << "Not a ZKR file (wrong magic number)." << std::endl;
         return false;
      }
      if (got != magic_number_length) {
         std::cerr << "Error: The file ends inside the magic number (" << got << " of "
                   << magic_number_length << " bytes)." << std::endl;
         return false;
      }

      std::int32_t length = 0;
      if (!readExactly(file, &length, sizeof(length), "the length of the type name"))
         return false;
      if (length < 0) {
         std::cerr << "Error: The length " << length
                   << " of the type name in the file is a negative number." << std::endl;
         return false;
      }
      const std::streamoff left = file.bytesLeft();
      if (left >= 0 && length > left) {
         std::cerr << "Error: The type name in the file is " << length << " bytes long, but only "
                   << left << " bytes are left in the file." << std::endl;
         return false;
      }

      std::string stored;
      if (!readName(file, stored, static_cast<std::size_t>(length)))
         return false;

      const std::string expected = getSerializationTypeVirtual();
      if (stored != expected) {
         std::cerr << "Given file contains instance of " << stored << " but " << expected
                   << " is expected." << std::endl;
         return false;
      }
      return true;
   }

   // Reads exactly `count` bytes into `buffer`; on a short read it reports
   // which part of the file was cut off and returns false.
   static bool readExactly(File& file, void* buffer, std::streamsize count, const char* what) {
      file.read(static_cast<char*>(buffer), count);
      if (file.gcount() == count)
         return true;
      std::cerr << "Error: The file ends inside " << what << " (" << file.gcount() << " of "
                << count << " bytes)." << std::endl;
      return false;
   }

private:
   // The name is read in bounded chunks, so that a stream whose length is not
   // known cannot make us allocate more than it actually delivers.
   static bool readName(File& file, std::string& name, std::size_t length) {
      constexpr std::size_t chunk = 4096;
      while (name.size() < length) {
         const std::size_t part = std::min(chunk, length - name.size());
         const std::size_t old = name.size();
         name.resize(old + part);
         if (!readExactly(file, &name[old], static_cast<std::streamsize>(part), "the type name"))
            return false;
      }
      return true;
   }
};

} // namespace ZKR
