-- Schemas, extensions and collations of the plant database.

CREATE SCHEMA kolma;      -- session, configuration, audit log, IN-list table
CREATE SCHEMA kolma_pec;  -- livestock and slaughter
CREATE SCHEMA kolma_pcp;  -- scales, workstations, label graphics
CREATE SCHEMA kolma_mat;  -- storage addresses, chambers, integrations
CREATE SCHEMA kolma_ven;  -- label layouts, parties, products
CREATE SCHEMA kolma_rh;   -- employees
CREATE SCHEMA kolma_fis;  -- companies

-- bcrypt for the role password check
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;

-- Oracle user names are upper case, PostgreSQL logins lower case: columns that
-- hold a login compare without regard to letter case.
CREATE COLLATION kolma.sem_caixa (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
