# Shared by the end-to-end scripts that run a program as an unprivileged
# user when the tests run as root (sourced, not run).

# Makes the user NAME unless it exists, one maker at a time: tests run side
# by side, and two useradds at once fail on each other's lock of the user
# database (on a fresh machine, where the first run of each test makes its
# user, as often as not). Fails when there is no such user after.
unprivileged_user() {
  local name=$1
  (
    flock 9
    # A usermod elsewhere may hold the database for a moment.
    for _ in $(seq 50); do
      id "$name" > /dev/null 2>&1 && break
      useradd --create-home --shell /bin/sh "$name" 2> /dev/null || sleep 0.2
    done
  ) 9> /tmp/sinecloud-useradd.lock
  id "$name" > /dev/null 2>&1
}
