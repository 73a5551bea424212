# The class of tests/network/network_nfs.sh on an SMB share: Samba's server in
# the test machine, each computer with its own CIFS mount over SMB 3.1.1, with
# the client's default cache and without (tests/network/smb_room.sh). Five
# learners finishing at once must keep their five rows, five teachers adding a
# term at once their five terms and recordings. Then the class cases on
# scripted dialogs (tests/network/cases.sh): five learners and a writer
# stopped for 5 s mid-save, on each way. Skips (77) where the machine, Samba
# or the CIFS client cannot run.
#
# It runs only when ORFELIK_NETWORK_VM=1, like the NFS class before it: it
# adds many minutes of plain emulation to a test run, and it has been run
# only a few times (once a computer's program did not end on Escape after
# every row and term had been kept).
#
# bash network_smb.sh PROGRAM DRIVER
if [ "${ORFELIK_NETWORK_VM:-0}" != 1 ]; then
    echo "SKIP: the SMB class runs only with ORFELIK_NETWORK_VM=1"
    exit 77
fi
export CLASS_SERVER=smb_room.sh CLASS_KIND=SMB
export NFS_CASES=${NFS_CASES:-smb3:learners-5 smb3-nocache:learners-5 smb3:stopped-5 smb3-nocache:stopped-5}
exec bash "$(dirname "$0")/network_nfs.sh" "$@"
