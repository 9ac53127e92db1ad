#include "files/dcb.h"

namespace tilekml {

Dcb::~Dcb() {
  Dcb* before = this;
  while (before->nextOnFile != this) before = before->nextOnFile;
  before->nextOnFile = nextOnFile;
}

void joinFileRing(Dcb& joining, Dcb& member) {
  joining.nextOnFile = member.nextOnFile;
  member.nextOnFile = &joining;
}

}  // namespace tilekml
